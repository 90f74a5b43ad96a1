#include "ui/picture.h"

#include <wincodec.h>

#include <cstdint>
#include <limits>

#include "base/handles.h"
#include "base/trace.h"

namespace ui {
namespace {

bool Fail(const std::wstring& path, const wchar_t* what, HRESULT result) {
  Trace(L"***** Load Picture FAIL! (%ls, 0x%.8X) %ls *****\n", what,
        static_cast<unsigned int>(result), path.c_str());
  return false;
}

// Premultiplied BGRA over an opaque background: out = source + (1 - alpha) * background.
void LayOver(uint8_t* pixels, size_t count, COLORREF background) {
  const unsigned backgroundChannel[3] = {GetBValue(background), GetGValue(background),
                                         GetRValue(background)};
  for (size_t i = 0; i < count; ++i) {
    uint8_t* pixel = pixels + i * 4;
    const unsigned transparency = 255u - pixel[3];
    for (int channel = 0; channel < 3; ++channel) {
      const unsigned value =
          pixel[channel] + (transparency * backgroundChannel[channel] + 127u) / 255u;
      pixel[channel] = static_cast<uint8_t>(value > 255u ? 255u : value);
    }
    pixel[3] = 255;
  }
}

}  // namespace

bool LoadPicture(const std::wstring& path, COLORREF background, Picture& picture) {
  // The apartment is released last, after every COM pointer below.
  ComApartment apartment = InitializeComApartment();
  ComPtr<IWICImagingFactory> factory;
  HRESULT result =
      CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                       IID_IWICImagingFactory, reinterpret_cast<void**>(factory.Receive()));
  if (FAILED(result)) return Fail(path, L"imaging factory", result);

  ComPtr<IWICBitmapDecoder> decoder;
  result =
      factory.Get()->CreateDecoderFromFilename(path.c_str(), nullptr, GENERIC_READ,
                                               WICDecodeMetadataCacheOnDemand, decoder.Receive());
  if (FAILED(result)) return Fail(path, L"decoder", result);

  ComPtr<IWICBitmapFrameDecode> frame;
  result = decoder.Get()->GetFrame(0, frame.Receive());
  if (FAILED(result)) return Fail(path, L"frame", result);

  ComPtr<IWICFormatConverter> converter;
  result = factory.Get()->CreateFormatConverter(converter.Receive());
  if (SUCCEEDED(result)) {
    result = converter.Get()->Initialize(frame.Get(), GUID_WICPixelFormat32bppPBGRA,
                                         WICBitmapDitherTypeNone, nullptr, 0.0,
                                         WICBitmapPaletteTypeCustom);
  }
  if (FAILED(result)) return Fail(path, L"converter", result);

  UINT width = 0;
  UINT height = 0;
  result = converter.Get()->GetSize(&width, &height);
  if (FAILED(result)) return Fail(path, L"size", result);
  // The DIB's size is an int and its buffer 4 bytes a pixel: refuse what does not fit.
  constexpr UINT kMaxSide = 32768;
  if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide) {
    return Fail(path, L"size", E_INVALIDARG);
  }

  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = static_cast<LONG>(width);
  info.bmiHeader.biHeight = -static_cast<LONG>(height);  // top-down, as WIC delivers rows
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  BitmapHandle bitmap(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  if (!bitmap || bits == nullptr) return Fail(path, L"bitmap", E_OUTOFMEMORY);

  const UINT stride = width * 4;
  const UINT size = stride * height;
  result = converter.Get()->CopyPixels(nullptr, stride, size, static_cast<BYTE*>(bits));
  if (FAILED(result)) return Fail(path, L"pixels", result);
  GdiFlush();
  LayOver(static_cast<uint8_t*>(bits), static_cast<size_t>(width) * height, background);

  picture.bitmap = std::move(bitmap);
  picture.width = static_cast<int>(width);
  picture.height = static_cast<int>(height);
  return true;
}

}  // namespace ui

/*
 * Checks ui::LoadPicture and ui::Image against tiny pictures whose pixels are known. The tests
 * write their input with WriteBmp, WritePng or WriteBytes into the temporary folder, load it and
 * then delete it. Decoded colours are read by PixelAt straight from the bitmap's memory, so the
 * expectations rest on a 32-bit DIB section whose first row is the top one. The last test drives a
 * whole form and covers what an image control holds after a failed load.
 */
#include <gtest/gtest.h>

#include <windows.h>
#include <wincodec.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/handles.h"
#include "tests/ui/test_files.h"
#include "ui/application.h"
#include "ui/form.h"
#include "ui/image.h"
#include "ui/picture.h"

namespace {

// A 2x2 24-bit BMP: top row red, green; bottom row blue, white. Rows are stored bottom-up and
// padded to 4 bytes.
void WriteBmp(const std::wstring& path) {
  // Two pixels of 3 bytes make 6 bytes, so each row carries two zero bytes to reach 8.
  const uint8_t rows[2][8] = {
      {0xFF, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0, 0},  // bottom: blue, white (BGR)
      {0x00, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0, 0},  // top: red, green
  };
  std::vector<uint8_t> bytes;
  // The file header takes 14 bytes and the info header 40. With no palette the pixels start at 54,
  // and the whole file is 54 + 16 = 70 bytes.
  const uint32_t pixelOffset = 14 + 40;
  Append<uint16_t>(bytes, 0x4D42);  // "BM"
  Append<uint32_t>(bytes, pixelOffset + sizeof(rows));
  Append<uint32_t>(bytes, 0);
  Append<uint32_t>(bytes, pixelOffset);
  Append<uint32_t>(bytes, 40);
  Append<int32_t>(bytes, 2);
  // A positive height marks the rows as stored bottom-up, which is why the blue and white row
  // comes first in the array.
  Append<int32_t>(bytes, 2);
  Append<uint16_t>(bytes, 1);
  Append<uint16_t>(bytes, 24);
  Append<uint32_t>(bytes, 0);  // BI_RGB
  Append<uint32_t>(bytes, sizeof(rows));
  Append<int32_t>(bytes, 2835);
  Append<int32_t>(bytes, 2835);
  Append<uint32_t>(bytes, 0);
  Append<uint32_t>(bytes, 0);
  bytes.insert(bytes.end(), &rows[0][0], &rows[0][0] + sizeof(rows));
  WriteBytes(path, bytes);
}

// A 2x1 PNG through the system's encoder: an opaque red pixel and a fully transparent one.
bool WritePng(const std::wstring& path) {
  // Declared before the COM pointers so that it is destroyed after them, once they have let go of
  // their objects.
  ComApartment apartment = InitializeComApartment();
  ComPtr<IWICImagingFactory> factory;
  ComPtr<IWICStream> stream;
  ComPtr<IWICBitmapEncoder> encoder;
  ComPtr<IWICBitmapFrameEncode> frame;
  // The chain stops at the first failure, so a later call never uses a pointer that an earlier one
  // did not fill.
  if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                              IID_IWICImagingFactory,
                              reinterpret_cast<void**>(factory.Receive()))) ||
      FAILED(factory.Get()->CreateStream(stream.Receive())) ||
      FAILED(stream.Get()->InitializeFromFilename(path.c_str(), GENERIC_WRITE)) ||
      FAILED(factory.Get()->CreateEncoder(GUID_ContainerFormatPng, nullptr, encoder.Receive())) ||
      FAILED(encoder.Get()->Initialize(stream.Get(), WICBitmapEncoderNoCache)) ||
      FAILED(encoder.Get()->CreateNewFrame(frame.Receive(), nullptr)) ||
      FAILED(frame.Get()->Initialize(nullptr)) || FAILED(frame.Get()->SetSize(2, 1))) {
    return false;
  }
  WICPixelFormatGUID format = GUID_WICPixelFormat32bppBGRA;
  // SetPixelFormat may put another format into its argument when the encoder does not support the
  // requested one. The comparison catches that, because the bytes below are laid out as BGRA only.
  if (FAILED(frame.Get()->SetPixelFormat(&format)) ||
      !IsEqualGUID(format, GUID_WICPixelFormat32bppBGRA)) {
    return false;
  }
  BYTE pixels[8] = {0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00};
  // One row with a stride of 2 * 4 = 8 bytes. The frame has to be committed before the encoder, or
  // the file is not complete.
  return SUCCEEDED(frame.Get()->WritePixels(1, 8, 8, pixels)) && SUCCEEDED(frame.Get()->Commit()) &&
         SUCCEEDED(encoder.Get()->Commit());
}

// The pixel at x,y of a decoded picture as a COLORREF.
COLORREF PixelAt(const ui::Picture& picture, int x, int y) {
  DIBSECTION section{};
  // GetObjectW fills a whole DIBSECTION only for a DIB section. Any other bitmap yields 0, which
  // is black, a colour no test here expects, so the comparison fails.
  if (GetObjectW(picture.bitmap.Get(), sizeof(section), &section) != sizeof(section)) return 0;
  const auto* row = static_cast<const uint8_t*>(section.dsBm.bmBits) +
                    static_cast<size_t>(y) * static_cast<size_t>(section.dsBm.bmWidthBytes);
  const uint8_t* pixel = row + x * 4;
  return RGB(pixel[2], pixel[1], pixel[0]);
}

TEST(PictureTest, BmpDecodesTopRowFirst) {
  const std::wstring path = TempPath(L"ui_test_picture.bmp");
  WriteBmp(path);
  ui::Picture picture;
  ASSERT_TRUE(ui::LoadPicture(path, RGB(0, 0, 0), picture));
  // Deleted before the pixels are compared, so a failed expectation leaves no file behind.
  DeleteFileW(path.c_str());
  EXPECT_EQ(picture.width, 2);
  EXPECT_EQ(picture.height, 2);
  EXPECT_EQ(PixelAt(picture, 0, 0), RGB(255, 0, 0));
  EXPECT_EQ(PixelAt(picture, 1, 0), RGB(0, 255, 0));
  EXPECT_EQ(PixelAt(picture, 0, 1), RGB(0, 0, 255));
  EXPECT_EQ(PixelAt(picture, 1, 1), RGB(255, 255, 255));
}

TEST(PictureTest, PngTransparencyShowsTheBackground) {
  const std::wstring path = TempPath(L"ui_test_picture.png");
  ASSERT_TRUE(WritePng(path));
  ui::Picture picture;
  // Three different channel values, so a swapped channel would show in the comparison.
  const COLORREF background = RGB(10, 20, 30);
  ASSERT_TRUE(ui::LoadPicture(path, background, picture));
  DeleteFileW(path.c_str());
  EXPECT_EQ(picture.width, 2);
  EXPECT_EQ(picture.height, 1);
  EXPECT_EQ(PixelAt(picture, 0, 0), RGB(255, 0, 0));
  EXPECT_EQ(PixelAt(picture, 1, 0), background);
}

TEST(PictureTest, MissingOrUndecodableFileFails) {
  const std::wstring garbagePng = TempPath(L"ui_test_garbage.png");
  const std::wstring truncatedBmp = TempPath(L"ui_test_truncated.bmp");
  WriteBytes(garbagePng, {'n', 'o', 't', ' ', 'a', ' ', 'p', 'i', 'c', 't', 'u', 'r', 'e'});
  // Has the BMP signature but ends after 6 of the header's 14 bytes.
  WriteBytes(truncatedBmp, {'B', 'M', 0x40, 0, 0, 0});
  const std::wstring cases[] = {TempPath(L"ui_test_no_such_picture.png"), garbagePng, truncatedBmp};
  for (const std::wstring& path : cases) {
    // A new picture for each case, so a bitmap left by one case cannot affect the next.
    ui::Picture picture;
    EXPECT_FALSE(ui::LoadPicture(path, RGB(0, 0, 0), picture));
    EXPECT_FALSE(picture.bitmap);
  }
  DeleteFileW(garbagePng.c_str());
  DeleteFileW(truncatedBmp.c_str());
}

TEST(PictureTest, ImageKeepsItsPictureWhenALoadFails) {
  ui::Application application;
  ui::Form form;
  ui::FormDesign design;
  design.clientWidth = 651;
  design.clientHeight = 338;
  design.border = ui::BorderStyle::None;
  form.Create(design);
  ui::Image image;
  image.Create(form, ui::Rect{0, 0, 651, 338});
  image.SetAlignClient(true);
  EXPECT_FALSE(image.HasPicture());

  const std::wstring path = TempPath(L"ui_test_image.bmp");
  WriteBmp(path);
  ASSERT_TRUE(image.LoadFromFile(path));
  DeleteFileW(path.c_str());
  // This path is never written, so the load fails after one that succeeded; the width of 2 below
  // shows that the first picture is still held.
  EXPECT_FALSE(image.LoadFromFile(TempPath(L"ui_test_no_such_image.bmp")));
  EXPECT_TRUE(image.HasPicture());
  EXPECT_EQ(image.PictureWidth(), 2);

  // The image follows the form's size; painting the stretched picture must not fail.
  form.SetClientSize(800, 600);
  const ui::Rect place = image.Bounds();
  EXPECT_EQ(place.width, 800);
  EXPECT_EQ(place.height, 600);
  form.Show();
  image.Repaint();
}

}  // namespace

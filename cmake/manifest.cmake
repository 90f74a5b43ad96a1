# The application manifest of the project's windowed programs that run elevated (Setup.exe and
# the uninstaller), from resources/setup.manifest.in: the build's processor, administrator
# rights, and common controls 6, which binds COMCTL32 to the side-by-side assembly before any
# folder is searched for it. With DPI_AWARE, per-monitor DPI awareness as well (v2, with the
# older forms as the fallback): Windows then draws the program's windows at the monitor's DPI
# instead of stretching a 96-DPI bitmap, and the program must scale its layout itself (the
# wizard does: its rows are scaled where they become windows). A program without it is laid out
# at 96 DPI by the window layer (system/display_dpi.h), as Windows expects of it.
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(SETUP_MANIFEST_ARCHITECTURE x86)
else()
  set(SETUP_MANIFEST_ARCHITECTURE amd64)
endif()

# setup_manifest(<output file> <assembly name> <description> [DPI_AWARE])
function(setup_manifest output name description)
  cmake_parse_arguments(ARG "DPI_AWARE" "" "" ${ARGN})
  set(SETUP_MANIFEST_DPI "")
  if(ARG_DPI_AWARE)
    set(SETUP_MANIFEST_DPI [=[
  <application xmlns="urn:schemas-microsoft-com:asm.v3">
    <windowsSettings>
      <!-- Windows 10 1607 and later read dpiAwareness: per-monitor v2, the windows redraw at
           each monitor's DPI. Earlier systems read dpiAware: "true/pm" is per-monitor on 8.1;
           Windows 7 and Vista take "true" (system DPI) and ignore the rest. -->
      <dpiAware xmlns="http://schemas.microsoft.com/SMI/2005/WindowsSettings">true/pm</dpiAware>
      <dpiAwareness xmlns="http://schemas.microsoft.com/SMI/2016/WindowsSettings">PerMonitorV2, PerMonitor</dpiAwareness>
    </windowsSettings>
  </application>]=])
  endif()
  set(SETUP_MANIFEST_NAME ${name})
  set(SETUP_MANIFEST_DESCRIPTION ${description})
  configure_file(${PROJECT_SOURCE_DIR}/resources/setup.manifest.in ${output} @ONLY)
endfunction()

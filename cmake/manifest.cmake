# The application manifest of the project's windowed programs that run elevated (Setup.exe and
# the uninstaller), from resources/setup.manifest.in: the build's processor, administrator
# rights, common controls 6, which binds COMCTL32 to the side-by-side assembly before any
# folder is searched for it, and per-monitor DPI awareness (v2, with the older forms as the
# fallback): Windows then draws the windows at the monitor's DPI instead of stretching a 96-DPI
# bitmap, and the window layer scales its layout itself (ui/dpi.h).
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(SETUP_MANIFEST_ARCHITECTURE x86)
else()
  set(SETUP_MANIFEST_ARCHITECTURE amd64)
endif()

# setup_manifest(<output file> <assembly name> <description>)
function(setup_manifest output name description)
  set(SETUP_MANIFEST_NAME ${name})
  set(SETUP_MANIFEST_DESCRIPTION ${description})
  configure_file(${PROJECT_SOURCE_DIR}/resources/setup.manifest.in ${output} @ONLY)
endfunction()

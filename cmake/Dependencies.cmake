# Third-party libraries, all from Debian's packages (tools/debian-packages.txt).
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(CURL REQUIRED)
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)
find_package(Freetype REQUIRED)
find_package(OpenSSL REQUIRED)
find_package(nlohmann_json REQUIRED)
find_package(GTest REQUIRED)
find_package(benchmark REQUIRED)
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)
pkg_check_modules(PUGIXML REQUIRED IMPORTED_TARGET pugixml)
pkg_check_modules(SNDFILE REQUIRED IMPORTED_TARGET sndfile)
pkg_check_modules(LUAJIT REQUIRED IMPORTED_TARGET luajit)
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
pkg_check_modules(EGL REQUIRED IMPORTED_TARGET egl)
pkg_check_modules(GLESV2 REQUIRED IMPORTED_TARGET glesv2)
pkg_check_modules(FFMPEG REQUIRED IMPORTED_TARGET libavformat libavcodec libswscale libswresample libavutil)
pkg_check_modules(CPPHTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)

set(SKIFF_ENGINE_DEPENDENCIES
    Threads::Threads SQLite::SQLite3 CURL::libcurl PNG::PNG JPEG::JPEG Freetype::Freetype
    OpenSSL::Crypto nlohmann_json::nlohmann_json PkgConfig::LIBZIP PkgConfig::PUGIXML
    PkgConfig::SNDFILE PkgConfig::LUAJIT PkgConfig::SDL2
    PkgConfig::FFMPEG)
# GL ES 3 through EGL (headless on Mesa's surfaceless platform) for the renderer.
list(APPEND SKIFF_ENGINE_DEPENDENCIES PkgConfig::EGL PkgConfig::GLESV2)
# Debian builds cpp-httplib as a shared library; its header only declares the server.
set(SKIFF_TOOLS_DEPENDENCIES PkgConfig::CPPHTTPLIB)
# Debian's Lua 5.1 C modules, linked statically and opened from package.preload; they take the Lua API
# from LuaJIT, so their archives must come before it on the link line.
# Sanitizer builds link the layers as shared libraries (cmake/SkiffTargets.cmake), which cannot take these
# archives' position-dependent code; there the modules' shared builds are linked instead, with the same
# symbols, still resolving the Lua API against LuaJIT.
if(SKIFF_SANITIZE AND NOT SKIFF_FUZZ)
    set(SKIFF_LUA_MODULE_SUFFIX .so)
else()
    set(SKIFF_LUA_MODULE_SUFFIX .a)
endif()
foreach(module lpeg cjson socket mime)
    find_library(SKIFF_LUA_${module} NAMES liblua5.1-${module}${SKIFF_LUA_MODULE_SUFFIX} REQUIRED)
    list(APPEND SKIFF_LUA_MODULE_ARCHIVES ${SKIFF_LUA_${module}})
endforeach()
set(SKIFF_LUA_DEPENDENCIES ${SKIFF_LUA_MODULE_ARCHIVES} PkgConfig::LUAJIT)

# The default font the text generator falls back to, embedded into the application's resources.
set(SKIFF_DEFAULT_FONT /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf)

# Every third-party library, found once here so that layers only name targets.
find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)
find_package(OpenSSL REQUIRED)
find_package(fmt REQUIRED)
find_package(CLI11 CONFIG REQUIRED)
find_package(RapidJSON CONFIG QUIET)

pkg_check_modules(LUA REQUIRED IMPORTED_TARGET lua5.4)
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)
pkg_check_modules(CURL REQUIRED IMPORTED_TARGET libcurl)
pkg_check_modules(SQLITE REQUIRED IMPORTED_TARGET sqlite3)
pkg_check_modules(PUGIXML REQUIRED IMPORTED_TARGET pugixml)
pkg_check_modules(PNG REQUIRED IMPORTED_TARGET libpng)
pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET freetype2)
pkg_check_modules(SDL2 IMPORTED_TARGET sdl2)
pkg_check_modules(SNDFILE REQUIRED IMPORTED_TARGET sndfile)

# Header-only libraries.
add_library(ferlow_rapidjson INTERFACE)
target_compile_definitions(ferlow_rapidjson INTERFACE RAPIDJSON_HAS_STDSTRING=1)
add_library(ferlow_asio INTERFACE)
target_compile_definitions(ferlow_asio INTERFACE ASIO_STANDALONE ASIO_NO_DEPRECATED)
target_link_libraries(ferlow_asio INTERFACE Threads::Threads)
# ThreadSanitizer does not model Asio's fences; its own locks keep the handlers ordered.
if(FERLOW_SANITIZE STREQUAL "tsan")
  target_compile_definitions(ferlow_asio INTERFACE ASIO_DISABLE_FENCED_BLOCK)
endif()

# Boost.Asio and Boost.Beast (header-only, libboost-dev): the network layer's
# I/O context and the websocket client. Beast works with Boost.Asio only.
find_package(Boost 1.74 REQUIRED)
add_library(ferlow_boost_asio INTERFACE)
target_link_libraries(ferlow_boost_asio INTERFACE Boost::headers Threads::Threads OpenSSL::SSL OpenSSL::Crypto)
target_compile_definitions(ferlow_boost_asio INTERFACE BOOST_ASIO_NO_DEPRECATED)
if(FERLOW_SANITIZE STREQUAL "tsan")
  target_compile_definitions(ferlow_boost_asio INTERFACE BOOST_ASIO_DISABLE_FENCED_BLOCK)
endif()

find_package(JNI QUIET)

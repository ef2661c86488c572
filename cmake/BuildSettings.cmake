# Build-time settings shared by the native program and the web interface. One source of truth: they are
# generated into a C++ header here and into a TypeScript module by the web build (web/scripts).
set(MLG_SITE_HOST "marrowlight.app" CACHE STRING "Host name of the product web site")
set(MLG_SITE_MIRROR_HOST "marrowlight.pages.dev" CACHE STRING "Host name of the product web site's mirror")
set(MLG_BACKEND_HOST "marrowlight.supabase.co" CACHE STRING "Host name of the hosted backend")
# minisign public key (Ed25519) that signs update bundles, as the Base64 text of its key file.
set(MLG_UPDATE_PUBKEY
  "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXk6IDRBMkI2QzE4RTk3RjI1QjMKUldTekpYL3BHR3dyU2xxOXB1NDBmK3Q4Z3lwc2Q0c0VMWmsyZ1FhQjJ4a1VkTWhWNU5vSGZKd0MK"
  CACHE STRING "Update-signing public key")
configure_file(${CMAKE_SOURCE_DIR}/cmake/build_settings.h.in ${CMAKE_BINARY_DIR}/src/build_settings.h @ONLY)

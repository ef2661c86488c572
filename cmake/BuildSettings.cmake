# Build-time settings shared by the native program and the web interface. One source of truth: they are
# generated into a C++ header (configure step) and into a TypeScript module that the web build imports
# (cmake/WriteWebSettings.cmake, run by scripts/build-web). Each value can be overridden with -D.

# The product web site, its www host and its mirror on a static-hosting provider.
set(MLG_SITE_HOST "marrowlight.app" CACHE STRING "Host name of the product web site")
set(MLG_SITE_WWW_HOST "www.marrowlight.app" CACHE STRING "The product web site's www host")
set(MLG_SITE_MIRROR_HOST "marrowlight.pages.dev" CACHE STRING "Host name of the product web site's mirror")
# The hosted backend (sign-in, sync): reached only by the pages' own fetch.
set(MLG_BACKEND_HOST "marrowlight.supabase.co" CACHE STRING "Host name of the hosted backend")
# The hosted backend's publishable API key. It is no secret (every copy of the program carries it); a
# backend of your own (scripts/backend) is given the same key, read from here.
set(MLG_BACKEND_KEY "sb_publishable_TnX-3MXnjrvYLB1bNY7VKo8EDEmVtX5" CACHE STRING "Publishable API key of the hosted backend")
# The card-data service: its API, the domain whose subdomains serve images, its card-image host and the
# two image hosts older card records still name.
set(MLG_CARD_API_HOST "api.scryfall.com" CACHE STRING "Card-data API host")
set(MLG_CARD_IMAGE_DOMAIN "scryfall.io" CACHE STRING "Card-data image domain (its subdomains serve images)")
set(MLG_CARD_IMAGE_HOST "cards.scryfall.io" CACHE STRING "Card-data card-image host")
set(MLG_CARD_LEGACY_IMAGE_HOST_1 "img.scryfall.com" CACHE STRING "First legacy card-image host")
set(MLG_CARD_LEGACY_IMAGE_HOST_2 "c1.scryfall.com" CACHE STRING "Second legacy card-image host")
# The card-data service's web site, whose card pages and searches open in the browser.
set(MLG_CARD_SITE_HOST "scryfall.com" CACHE STRING "Card-data web site host")
# The card-spoiler site (apex and www hosts).
set(MLG_SPOILER_HOST "mythicspoiler.com" CACHE STRING "Card-spoiler site")
set(MLG_SPOILER_WWW_HOST "www.mythicspoiler.com" CACHE STRING "Card-spoiler site's www host")
# The video host: privacy-mode embeds, its main host, thumbnails and streams.
set(MLG_VIDEO_EMBED_HOST "www.youtube-nocookie.com" CACHE STRING "Video host's privacy-mode embed host")
set(MLG_VIDEO_HOST "www.youtube.com" CACHE STRING "Video host's main host")
set(MLG_VIDEO_THUMB_HOST "i.ytimg.com" CACHE STRING "Video host's thumbnail host")
set(MLG_VIDEO_THUMB_DOMAIN "ytimg.com" CACHE STRING "Video thumbnail domain (its subdomains serve thumbnails)")
set(MLG_VIDEO_STREAM_DOMAIN "googlevideo.com" CACHE STRING "Video stream domain (its subdomains serve streams)")
# minisign public key (Ed25519) that signs update bundles, as the Base64 text of its key file.
set(MLG_UPDATE_PUBKEY
  "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXk6IDRBMkI2QzE4RTk3RjI1QjMKUldTekpYL3BHR3dyU2xxOXB1NDBmK3Q4Z3lwc2Q0c0VMWmsyZ1FhQjJ4a1VkTWhWNU5vSGZKd0MK"
  CACHE STRING "Update-signing public key")

# The version is the project's; a script run (cmake -P) reads it from the top-level CMakeLists.txt.
if(NOT PROJECT_VERSION)
  file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/../CMakeLists.txt mlg_project_line REGEX "^project\\(marrowlight VERSION ")
  string(REGEX REPLACE ".*VERSION ([0-9.]+).*" "\\1" PROJECT_VERSION "${mlg_project_line}")
endif()

if(NOT CMAKE_SCRIPT_MODE_FILE)
  configure_file(${CMAKE_SOURCE_DIR}/cmake/build_settings.h.in ${CMAKE_BINARY_DIR}/src/build_settings.h @ONLY)
  # The web module is refreshed with every configure too, so both sides never disagree.
  configure_file(${CMAKE_SOURCE_DIR}/cmake/buildSettings.ts.in ${CMAKE_SOURCE_DIR}/web/src/generated/buildSettings.ts
                 @ONLY)
endif()

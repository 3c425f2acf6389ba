# The Debian package of everything `cmake --install` puts in place.
# scripts/package builds it from a release tree and checks it with lintian.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME rn38-remote)
set(CPACK_PACKAGE_VENDOR "RN38 Remote developers")
set(CPACK_PACKAGE_CONTACT "RN38 Remote developers <rn38-remote@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "front panel, command line and fleet monitor for RN38 audio processors")
set(CPACK_PACKAGE_DESCRIPTION
  "RN38 Remote is the desktop front panel of the RN38, a networked two-channel
broadcast audio processor: it mirrors every parameter on an exchangeable
skin, shows meters and spectrum, manages presets and packages, downloads
firmware and assigns addresses. rn38ctl drives a processor from scripts,
rn38-monitor watches a fleet and exports metrics, and rn38-sim simulates
a processor.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
include(CPack)

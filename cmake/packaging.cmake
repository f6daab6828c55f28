# The Debian package: `cpack -G DEB` in a build folder (Release for a package
# to hand out). It holds what `cmake --install` puts under /usr; its
# dependencies come from the programs themselves (dpkg-shlibdeps).
set(CPACK_PACKAGE_NAME "quorvel-retrova")
set(CPACK_PACKAGE_VENDOR "Quorvel")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "find deleted and lost files and copy them to another drive")
# Lines of the extended description stay within 80 columns.
set(CPACK_PACKAGE_DESCRIPTION
    "Quorvel Retrova finds files that were deleted, or lost when a drive was
formatted, repartitioned or damaged, and copies them to another drive. It
reads a volume, a whole disk or an image file (never writing to it),
recognises FAT12, FAT16, FAT32, exFAT and NTFS, rebuilds deleted files and
folders from the file system's own records and searches every sector for
known file signatures. The package holds the desktop application retrova
and the command-line tool retrova-cli.")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_STRIP_FILES TRUE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Quorvel Retrova developers <retrova@quorvel.com>")
set(CPACK_DEBIAN_PACKAGE_SECTION "utils")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The preview reads TIFF and WebP pictures through these image plugins.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-image-formats-plugins")
# The help and the tests of the file systems use these at run time, not the programs.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "ntfs-3g, dosfstools")
set(CPACK_DEBIAN_COMPRESSION_TYPE "xz")

set(CPACK_GENERATOR "DEB")
set(CPACK_SOURCE_GENERATOR "")
include(CPack)

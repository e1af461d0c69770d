#!/bin/bash
# Installs the Debian packages that are missing. Sourced by run.sh and test.sh.
#   pelko_install_deps          packages to build and run the program of the build type
#                               PELKO_BUILD_TYPE (default CUSTOMER)
#   pelko_install_deps test     the same plus what the test suite needs

PELKO_RUNTIME_PACKAGES=(
    cmake g++ make ninja-build
    qtbase5-dev qtdeclarative5-dev qtdeclarative5-dev-tools qtquickcontrols2-5-dev
    qml-module-qtquick2 qml-module-qtquick-window2 qml-module-qtquick-controls qml-module-qtquick-controls2
    qml-module-qtquick-dialogs qml-module-qtquick-layouts qml-module-qtgraphicaleffects
    qml-module-qtqml-models2 qml-module-qt-labs-folderlistmodel qml-module-qt-labs-settings
    libqt5svg5-dev libqt5sql5-sqlite qttools5-dev-tools libssl-dev
    pkg-config libsqlite3-dev
)
# The comparison program: INTERNAL and TEST builds, and the test suite, which runs it.
# minizip and expat read the finished workbook back (libxlsxwriter links minizip and zlib too).
PELKO_DBCOMPARE_PACKAGES=(libxlsxwriter-dev zlib1g-dev libminizip-dev libexpat1-dev)
PELKO_TEST_PACKAGES=(
    qml-module-qttest xvfb xauth libgl1-mesa-dri unzip unicode-data
    g++-mingw-w64-x86-64 gcc-mingw-w64-x86-64 binutils-mingw-w64-x86-64
)

pelko_install_deps() {
    local wanted=("${PELKO_RUNTIME_PACKAGES[@]}")
    if [ "${1:-}" = test ]; then
        wanted+=("${PELKO_TEST_PACKAGES[@]}" "${PELKO_DBCOMPARE_PACKAGES[@]}")
    elif [[ "${PELKO_BUILD_TYPE:-CUSTOMER}" =~ ^(INTERNAL|TEST)$ ]]; then
        wanted+=("${PELKO_DBCOMPARE_PACKAGES[@]}")
    fi
    local missing=()
    local pkg
    for pkg in "${wanted[@]}"; do
        dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing missing packages: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

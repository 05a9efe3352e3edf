# The recipes of scripts/windows-build's library prefix, sourced by it: one function per Debian
# source package, each building from the unpacked source in the current folder and installing
# into $PREFIX. The prefix's cache key covers this file, so a changed recipe builds anew.
#
# Set by the caller: PREFIX, ROOT (the repository), JOBS, HOST (x86_64-w64-mingw32),
# TOOLCHAIN (cmake/mingw-w64.cmake), MESON_CROSS (a meson cross file).

# The Debian patches of a source package, in series order, leaving out those named.
apply_debian_patches() {
  local series=debian/patches/series skip p
  [ -f "$series" ] || return 0
  grep -v '^\s*#' "$series" | awk '{print $1}' | grep -v '^$' | while read -r p; do
    for skip in "$@"; do [ "$p" = "$skip" ] && continue 2; done
    patch -p1 -s -N <"debian/patches/$p"
  done
}

build_qtbase() {
  apply_debian_patches cross.patch force_shared_libzstd.patch
  mkdir -p _b && cd _b
  ../configure -prefix "$PREFIX" -release -shared -xplatform win32-g++ -qt-host-path /usr \
    -nomake examples -nomake tests -no-opengl -no-dbus -no-icu -no-pkg-config -no-openssl \
    -schannel -no-zstd -qt-zlib -qt-libpng -qt-libjpeg -qt-freetype -qt-harfbuzz -qt-pcre \
    -no-feature-tabletevent -no-feature-sql -no-feature-printpreviewwidget \
    -- -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" -DZELVARI_WIN_STATIC_RUNTIME=OFF \
    -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake -DCMAKE_C_COMPILER_LAUNCHER=ccache \
    -DCMAKE_CXX_COMPILER_LAUNCHER=ccache >configure.log 2>&1 || { tail -40 configure.log; return 1; }
  cmake --build . --parallel "$JOBS" >build.log 2>&1 || { grep -m5 -B2 -A8 'error' build.log; return 1; }
  cmake --install . >install.log
}

# The meson cross file of the prefix: the MinGW compilers, and pkg-config reading only the
# prefix's and the MinGW tree's package files.
write_meson_cross() {
  cat >"$MESON_CROSS" <<CROSS
[binaries]
c = ['ccache', '$HOST-gcc-posix']
cpp = ['ccache', '$HOST-g++-posix']
ar = '$HOST-ar'
strip = '$HOST-strip'
windres = '$HOST-windres'
pkgconfig = 'pkg-config'

[properties]
pkg_config_libdir = ['$PREFIX/lib/pkgconfig', '/usr/$HOST/lib/pkgconfig']

[built-in options]
c_args = ['-I$PREFIX/include']
cpp_args = ['-I$PREFIX/include']
c_link_args = ['-L$PREFIX/lib']
cpp_link_args = ['-L$PREFIX/lib']

[host_machine]
system = 'windows'
cpu_family = 'x86_64'
cpu = 'x86_64'
endian = 'little'
CROSS
}

# A meson project: release, shared libraries, no tests or documentation.
meson_build() {
  PKG_CONFIG_LIBDIR="$PREFIX/lib/pkgconfig:/usr/$HOST/lib/pkgconfig" PKG_CONFIG_PATH= \
    meson setup _b --cross-file "$MESON_CROSS" --prefix "$PREFIX" --libdir lib \
    --buildtype release --default-library shared --wrap-mode nofallback "$@" >setup.log 2>&1 ||
    { tail -30 setup.log; return 1; }
  ninja -C _b -j "$JOBS" >build.log 2>&1 || { grep -m5 -A8 'error' build.log; return 1; }
  ninja -C _b install >install.log
}

# A CMake project through the project's toolchain file.
cmake_build() {
  local src=$1
  shift
  cmake -S "$src" -B _b -G Ninja -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" -DZELVARI_WIN_PREFIX="$PREFIX" \
    -DZELVARI_WIN_STATIC_RUNTIME=OFF -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$PREFIX" \
    -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache \
    -DBUILD_SHARED_LIBS=ON "$@" >setup.log 2>&1 || { tail -30 setup.log; return 1; }
  cmake --build _b -j "$JOBS" >build.log 2>&1 || { grep -m5 -A8 'error' build.log; return 1; }
  cmake --install _b >install.log
}

# An autotools project (configure --host), optionally in a subfolder.
autotools_build() {
  PKG_CONFIG_LIBDIR="$PREFIX/lib/pkgconfig:/usr/$HOST/lib/pkgconfig" PKG_CONFIG_PATH= \
    CC="ccache $HOST-gcc-posix" CXX="ccache $HOST-g++-posix" CPPFLAGS="-I$PREFIX/include" \
    LDFLAGS="-L$PREFIX/lib" ./configure --host="$HOST" --prefix="$PREFIX" --enable-shared \
    --disable-static "$@" >configure.log 2>&1 || { tail -30 configure.log; return 1; }
  make -j "$JOBS" >build.log 2>&1 || { grep -m5 -A8 'error' build.log; return 1; }
  make install >install.log
}

build_libpng1.6() {
  apply_debian_patches
  cmake_build . -DPNG_STATIC=OFF -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF
}

build_freetype() {
  apply_debian_patches
  cmake_build . -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_BROTLI=ON \
    -DFT_REQUIRE_PNG=ON -DFT_REQUIRE_ZLIB=ON
}

build_pixman() {
  meson_build -Dtests=disabled -Dgtk=disabled -Dlibpng=disabled -Dopenmp=disabled
}

build_fribidi() {
  apply_debian_patches
  meson_build -Ddocs=false
}

build_harfbuzz() {
  apply_debian_patches
  meson_build -Dfreetype=enabled -Dglib=disabled -Dgobject=disabled -Dicu=disabled \
    -Dcairo=disabled -Dtests=disabled -Ddocs=disabled -Dintrospection=disabled
}

build_expat() {
  apply_debian_patches
  # Debian's security patches test XML_DTD with #if.
  sed -i 's/^#cmakedefine XML_DTD$/#cmakedefine XML_DTD 1/' expat/expat_config.h.cmake
  cmake_build expat -DEXPAT_BUILD_TOOLS=OFF -DEXPAT_BUILD_EXAMPLES=OFF -DEXPAT_BUILD_TESTS=OFF \
    -DEXPAT_BUILD_DOCS=OFF -DEXPAT_SHARED_LIBS=ON
}

build_fontconfig() {
  apply_debian_patches
  # DLL_EXPORT makes the DLL look for its configuration beside itself.
  meson_build -Dc_args="-I$PREFIX/include -DDLL_EXPORT" -Ddoc=disabled -Dtests=disabled \
    -Dtools=disabled -Dcache-build=disabled -Dnls=disabled
}

build_pcre2() {
  apply_debian_patches
  cmake_build . -DPCRE2_BUILD_PCRE2_8=ON -DPCRE2_BUILD_PCRE2_16=OFF -DPCRE2_BUILD_PCRE2_32=OFF \
    -DPCRE2_BUILD_TESTS=OFF -DPCRE2_BUILD_PCRE2GREP=OFF -DPCRE2_SUPPORT_JIT=OFF
}

build_libffi() {
  apply_debian_patches
  autotools_build --disable-docs --disable-multi-os-directory
}

# Only libintl, which glib needs.
build_gettext() {
  apply_debian_patches
  cd gettext-runtime
  autotools_build --disable-java --disable-csharp --disable-libasprintf \
    --disable-openmp --disable-curses --without-emacs --without-git
}

build_glib2.0() {
  apply_debian_patches
  meson_build -Dtests=false -Dnls=disabled -Dxattr=false -Dlibmount=disabled -Dselinux=disabled \
    -Dman=false -Dgtk_doc=false -Dinstalled_tests=false -Dlibelf=disabled
}

build_cairo() {
  # 03_export-symbols.patch limits the exported symbols by a Linux linker script.
  apply_debian_patches 03_export-symbols.patch
  sed -i 's/-Wp,-D_FORTIFY_SOURCE=2//' build/configure.ac.warnings
  NOCONFIGURE=1 autoreconf -fi >autoreconf.log 2>&1
  autotools_build --enable-win32 --enable-win32-font --enable-ft --enable-fc --enable-png \
    --enable-pdf --enable-svg=no --enable-ps=no --enable-xlib=no --enable-xcb=no \
    --enable-gobject=no --enable-interpreter=no --enable-trace=no --enable-symbol-lookup=no \
    --disable-gtk-doc --enable-full-testing=no
}

build_pango1.0() {
  apply_debian_patches
  meson_build -Dintrospection=disabled -Dfontconfig=enabled -Dfreetype=enabled -Dcairo=enabled \
    -Dgtk_doc=false -Dinstall-tests=false \
    -Dlibthai=disabled -Dxft=disabled
}

build_poppler() {
  apply_debian_patches
  cmake_build . -DENABLE_QT5=OFF -DENABLE_QT6=ON -DENABLE_GLIB=OFF -DENABLE_CPP=OFF \
    -DENABLE_UTILS=OFF -DENABLE_LIBOPENJPEG=none -DENABLE_DCTDECODER=unmaintained \
    -DENABLE_LIBCURL=OFF -DENABLE_NSS3=OFF -DENABLE_BOOST=OFF \
    -DENABLE_LIBTIFF=OFF -DWITH_TIFF=OFF -DWITH_NSS3=OFF -DWITH_JPEG=OFF -DWITH_PNG=ON \
    -DWITH_Cairo=OFF -DBUILD_GTK_TESTS=OFF \
    -DBUILD_QT5_TESTS=OFF -DBUILD_QT6_TESTS=OFF -DBUILD_CPP_TESTS=OFF -DBUILD_MANUAL_TESTS=OFF \
    -DENABLE_ZLIB=ON -DFONT_CONFIGURATION=fontconfig -DRUN_GPERF_IF_PRESENT=OFF \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
}

# The libraries in build order (each needs only those before it).
PREFIX_PACKAGES=(libpng1.6 freetype pixman fribidi harfbuzz expat fontconfig pcre2 libffi gettext
  glib2.0 cairo pango1.0 poppler)

#!/usr/bin/env bash
# Installs every Debian package the project builds, tests or benchmarks with.
# Idempotent: packages already present are left alone.
set -euo pipefail

PACKAGES=(
  # toolchain
  build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev lld
  # libraries
  liblua5.4-dev lua5.4 rapidjson-dev libcurl4-openssl-dev libasio-dev libssl-dev
  libboost-dev libsqlite3-dev sqlite3 libzip-dev zip unzip libpugixml-dev libpng-dev libfreetype-dev
  fonts-dejavu-core fonts-wqy-microhei libsdl2-dev libcli11-dev libfmt-dev openjdk-17-jdk-headless
  libsndfile1-dev
  # tests and benchmarks
  googletest libgtest-dev libgmock-dev libbenchmark-dev libcpp-httplib-dev
  nginx-light socat curl openssl python3 python3-websockets lua-socket libcairo2-dev love xvfb xdotool libsdl2-mixer-dev libxml2-utils
  # benchmark reference only (bench/compare/json.sh)
  lua-cjson
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all ${#PACKAGES[@]} packages present"
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"

#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing Kestrin need; only what is
# missing, so a prepared machine pays nothing.
set -euo pipefail

packages=(
    build-essential clang cmake ninja-build pkg-config
    qt6-base-dev libqscintilla2-qt6-dev
    libpq-dev postgresql-15 postgresql-client-15
    libssh-dev libcurl4-openssl-dev libpcre2-dev nettle-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    xvfb xauth openssh-server locales ca-certificates python3 openssl
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
    echo "install-deps: installing ${missing[*]}"
    sudo=()
    [ "$(id -u)" = 0 ] || sudo=(sudo)
    export DEBIAN_FRONTEND=noninteractive
    "${sudo[@]}" apt-get update -qq
    "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# Locales the tests switch to (number and date shapes differ between them).
wanted_locales=(en_US.UTF-8 de_DE.UTF-8 fr_FR.UTF-8)
have=$(locale -a 2>/dev/null | tr 'A-Z' 'a-z' | sed 's/utf-8/utf8/')
need=()
for l in "${wanted_locales[@]}"; do
    key=$(echo "$l" | tr 'A-Z' 'a-z' | sed 's/utf-8/utf8/')
    grep -qx "$key" <<<"$have" || need+=("$l")
done
if [ ${#need[@]} -gt 0 ] && [ "$(id -u)" = 0 ]; then
    for l in "${need[@]}"; do
        sed -i "s/^# *\($l UTF-8\)/\1/" /etc/locale.gen
        grep -q "^$l UTF-8" /etc/locale.gen || echo "$l UTF-8" >>/etc/locale.gen
    done
    locale-gen >/dev/null
fi

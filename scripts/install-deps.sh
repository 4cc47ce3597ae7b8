#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing Kestrin need; only what is
# missing, so a prepared machine pays nothing. Run as root, or as a user who may use sudo (sudo is
# then asked for what needs root: installing packages, generating locales).
#
# Installing starts and enables no system service: while apt-get runs, a policy-rc.d forbids
# starting services (unless the machine has its own policy-rc.d), and the services of packages
# installed here (the system sshd of openssh-server, the "main" cluster of postgresql-15) are
# disabled afterwards. The test servers are started by the tests themselves, on loopback at free
# ports, and stopped at their end.
set -euo pipefail

packages=(
    build-essential clang cmake ninja-build pkg-config
    qt6-base-dev libqscintilla2-qt6-dev
    libpq-dev postgresql-15 postgresql-client-15
    libssh-dev libcurl4-openssl-dev libpcre2-dev nettle-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    xvfb xauth openssh-server locales ca-certificates python3 openssl cron systemd
)

# What needs root runs through sudo for an ordinary user.
sudo=()
if [ "$(id -u)" != 0 ]; then
    if command -v sudo >/dev/null 2>&1; then
        sudo=(sudo)
    else
        sudo=(missing_root)
    fi
fi
missing_root() {
    echo "install-deps: '$*' needs root: run as root or install sudo" >&2
    return 1
}

# The system services a package brings, which our setup must neither start nor leave enabled.
services_of() {
    case "$1" in
    openssh-server) echo ssh ;;
    postgresql-15 | postgresql) echo postgresql ;;
    esac
}

installed() {
    dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"
}

missing=()
for p in "${packages[@]}"; do
    installed "$p" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
    echo "install-deps: installing ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    policy=/usr/sbin/policy-rc.d
    own_policy=0
    if [ ! -e "$policy" ]; then
        # Exit code 101: "action forbidden", honoured by invoke-rc.d and deb-systemd-invoke.
        printf '#!/bin/sh\n# Written by Kestrin install-deps.sh for the length of one apt-get run.\nexit 101\n' |
            "${sudo[@]}" tee "$policy" >/dev/null
        "${sudo[@]}" chmod 755 "$policy"
        own_policy=1
        trap '"${sudo[@]}" rm -f "$policy"' EXIT
    fi
    "${sudo[@]}" apt-get update -qq
    "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
    if [ "$own_policy" = 1 ]; then
        "${sudo[@]}" rm -f "$policy"
        trap - EXIT
    fi
    # Packages enable their services on install whatever policy-rc.d says; switch off those of the
    # packages installed just now (services that were there before are left as they were).
    for p in "${missing[@]}"; do
        for service in $(services_of "$p"); do
            if [ -d /run/systemd/system ]; then
                "${sudo[@]}" systemctl disable --now "$service.service" >/dev/null 2>&1 || true
                [ "$service" = ssh ] && { "${sudo[@]}" systemctl disable --now ssh.socket >/dev/null 2>&1 || true; }
            elif command -v update-rc.d >/dev/null 2>&1 && [ -e "/etc/init.d/$service" ]; then
                "${sudo[@]}" service "$service" stop >/dev/null 2>&1 || true
                "${sudo[@]}" update-rc.d "$service" disable >/dev/null 2>&1 || true
            fi
            echo "install-deps: the system service $service of $p was installed stopped and disabled"
        done
    done
fi

# Locales the tests switch to (number and date shapes differ between them).
wanted_locales=(en_US.UTF-8 de_DE.UTF-8 fr_FR.UTF-8)
have=$(locale -a 2>/dev/null | tr 'A-Z' 'a-z' | sed 's/utf-8/utf8/')
need=()
for l in "${wanted_locales[@]}"; do
    key=$(echo "$l" | tr 'A-Z' 'a-z' | sed 's/utf-8/utf8/')
    grep -qx "$key" <<<"$have" || need+=("$l")
done
generate_locales() {
    local l
    for l in "$@"; do
        "${sudo[@]}" sed -i "s/^# *\($l UTF-8\)/\1/" /etc/locale.gen || return 1
        grep -q "^$l UTF-8" /etc/locale.gen || echo "$l UTF-8" | "${sudo[@]}" tee -a /etc/locale.gen >/dev/null ||
            return 1
    done
    "${sudo[@]}" locale-gen >/dev/null
}
if [ ${#need[@]} -gt 0 ]; then
    echo "install-deps: generating the locales ${need[*]}"
    generate_locales "${need[@]}" ||
        echo "install-deps: could not generate ${need[*]} (needs root or sudo): the tests that switch to them fail" >&2
fi

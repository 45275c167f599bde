#!/usr/bin/env bash
# Installs what building and testing plectrel needs on a fresh Debian machine: the packages of
# tools/apt-packages.txt. Where every one of them is installed already (CI installs the list
# itself first) it says so and leaves apt alone.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t packages < <(grep -v '^#' tools/apt-packages.txt | grep -v '^[[:space:]]*$')

missing=()
for package in "${packages[@]}"; do
  [ "$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null)" = installed ] ||
    missing+=("$package")
done
if [ ${#missing[@]} -eq 0 ]; then
  echo "setup: the ${#packages[@]} packages of tools/apt-packages.txt are installed"
  exit 0
fi

echo "setup: installing with apt-get: ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update
$sudo apt-get install -y --no-install-recommends "${missing[@]}"

#!/bin/sh
# Installs the application database Tessaline.fdb into a data folder, from Tessaline.sql beside
# this script. The programs never create it, and an existing one is never touched: it holds the
# operators, their rights and the journal.
#
# Usage: install-application-database.sh <data folder> [<firebird root>]
#   <firebird root>  the programs' Firebird configuration root (the folder holding their
#                    firebird.conf); default: $FIREBIRD when set, else build/bin/firebird of the
#                    source tree.
# The database user and password come from ISC_USER and ISC_PASSWORD when set, else the
# defaults SYSDBA / masterkey; they reach isql-fb through its environment only, and are never
# printed.
# TESSALINE_DATABASE_SERVER, when set, is a server prefix ("host/port:"): the database is then
# created by that Firebird server, which owns the file and must run on this computer and be
# able to write the data folder. Without it the embedded engine creates the file.
# Exit status: 0 when the database was created or already present, 1 on any failure.
set -eu

if [ $# -lt 1 ] || [ $# -gt 2 ] || [ -z "$1" ]; then
    echo "Usage: $0 <data folder> [<firebird root>]" >&2
    exit 1
fi

script_dir=$(cd "$(dirname "$0")" && pwd)
sql_file="$script_dir/Tessaline.sql"
data_folder=${1%/}
[ -n "$data_folder" ] || data_folder=/

if [ $# -eq 2 ]; then
    firebird_root=$2
elif [ -n "${FIREBIRD:-}" ]; then
    firebird_root=$FIREBIRD
else
    firebird_root="$script_dir/../build/bin/firebird"
fi

target="$data_folder/Tessaline.fdb"
if [ -e "$target" ]; then
    echo "Application database already present: $target"
    exit 0
fi

if [ ! -f "$firebird_root/firebird.conf" ]; then
    echo "No Firebird configuration root at $firebird_root (build the project first)" >&2
    exit 1
fi
if ! command -v isql-fb >/dev/null 2>&1; then
    echo "isql-fb was not found (Debian package firebird3.0-utils)" >&2
    exit 1
fi
if [ ! -f "$sql_file" ]; then
    echo "Creation script missing: $sql_file" >&2
    exit 1
fi

mkdir -p "$data_folder"
firebird_root=$(cd "$firebird_root" && pwd)
data_folder=$(cd "$data_folder" && pwd)
target="$data_folder/Tessaline.fdb"

# The new file is built under a name of its own with a private lock folder: nobody else can
# have it open, and a failure half-way leaves no Tessaline.fdb behind.
work=$(mktemp -d "${TMPDIR:-/tmp}/tessaline-install-XXXXXX")
partial="$data_folder/.Tessaline.fdb.$$.partial"
cleanup() {
    rm -f "$partial"
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

# SQL string literals double their apostrophes.
sql_partial=$(printf '%s%s' "${TESSALINE_DATABASE_SERVER:-}" "$partial" | sed "s/'/''/g")
sql_script=$(printf '%s' "$sql_file" | sed "s/'/''/g")

cat >"$work/create.sql" <<EOF
SET NAMES UTF8;
SET SQL DIALECT 3;
CREATE DATABASE '$sql_partial' PAGE_SIZE 16384 DEFAULT CHARACTER SET UTF8;
INPUT '$sql_script';
EOF

ISC_USER=${ISC_USER:-SYSDBA}
ISC_PASSWORD=${ISC_PASSWORD:-masterkey}
export ISC_USER ISC_PASSWORD
FIREBIRD=$firebird_root
FIREBIRD_LOCK="$work/lock"
FIREBIRD_TMP="$work"
export FIREBIRD FIREBIRD_LOCK FIREBIRD_TMP
mkdir -p "$FIREBIRD_LOCK"

if ! isql-fb -q -b -i "$work/create.sql" >"$work/isql.log" 2>&1; then
    echo "Creation of the application database failed:" >&2
    cat "$work/isql.log" >&2
    exit 1
fi

# A hard link appears only when the name is free, so a database installed meanwhile by
# someone else is not replaced.
if ln "$partial" "$target" 2>/dev/null; then
    echo "Application database installed: $target"
elif [ -e "$target" ]; then
    echo "Application database already present: $target"
elif mv -n "$partial" "$target" 2>/dev/null && [ ! -e "$partial" ]; then
    # A file system without hard links: a rename that refuses to overwrite.
    echo "Application database installed: $target"
else
    echo "Could not install $target" >&2
    exit 1
fi

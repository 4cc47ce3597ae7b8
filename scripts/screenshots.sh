#!/usr/bin/env bash
# Takes screenshots of the window against a throwaway PostgreSQL server, so anyone can look at it.
#
#   scripts/screenshots.sh [OUT_FOLDER] [KESTRIN]
#       OUT_FOLDER defaults to screenshots/ in the repository, KESTRIN to build/release/src/kestrin
#       (build it first, e.g. with scripts/run.sh or scripts/test.sh; this script builds nothing).
#       Starts the server, creates a few tables and views in two schemas, runs the window under
#       Xvfb at 1280 x 800 with KESTRIN_SCREENSHOTS set and writes logon-dialog.png (when the
#       window has its logon dialog), logon-connecting.png, start-dialog.png, main-window.png,
#       sql-window.png, sql-window-running.png and sql-window-large.png (2,000,000 rows asked for),
#       wizard-page.png, select-convert-type.png, session-save-dialog.png, the source pages
#       open-txt-page.png, open-folder-page.png and open-url-page.png, dest-page.png,
#       create-table.png, and the import pages summary-page.png, output-page.png,
#       output-all-page.png and batch-file-dialog.png.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=scripts/lib/common.sh
. "$root/scripts/lib/common.sh"
out=${1:-$root/screenshots}
kestrin=${2:-$root/build/release/src/kestrin}

[ -x "$kestrin" ] || { echo "screenshots: no program at $kestrin (build it first)" >&2; exit 1; }
command -v xvfb-run >/dev/null || { echo "screenshots: xvfb-run is missing (apt-get install xvfb)" >&2; exit 1; }

work=$(kestrin_work_folder kestrin-shots)
state="$work/state"
cleanup() {
    kestrin_stop_server "$state"
    rm -rf "$work"
}
trap cleanup EXIT

kestrin_start_server "$state"
kestrin_use_server
psql -q -v ON_ERROR_STOP=1 <<'SQL'
drop schema if exists sales cascade;
drop table if exists public.customers cascade;
create table public.customers (id serial primary key, name varchar(80) not null, city text);
insert into public.customers (name, city) values ('Ada', 'London'), ('Linus', 'Helsinki');
create view public.london_customers as select * from public.customers where city = 'London';
create schema sales;
create table sales.orders (id serial primary key, customer_id int, amount numeric(10, 2));
create table sales."Order Lines" (order_id int, line int, "Product Name" text);
create view sales.big_orders as select * from sales.orders where amount > 100;
SQL

mkdir -p "$out"
rm -f "$out"/*.png
# A private home, so the run starts like a first run and leaves nothing behind.
mkdir -p "$work/home"
HOME="$work/home" XDG_CONFIG_HOME= XDG_DATA_HOME= KESTRIN_SCREENSHOTS="$out" \
    xvfb-run -a -s "-screen 0 1280x800x24" "$kestrin"
ls -l "$out"

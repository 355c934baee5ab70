#!/usr/bin/env bash
# Whether every model curve lies inside its own band: over every plot and species of more than five
# trees of the national-size table (100,000 trees, 5,000 plots, 30 survey years), each through
# `fenoris-cli model --band LEVEL`, the points of the model curves that lie outside the band of their
# own record. Target: at least 99 % of the points inside. Runs as many commands at once as there are
# processors.
#
#   bench/band_inside.sh build/src/cli/fenoris-cli [DIR] [LEVEL]
set -euo pipefail

cli=$(realpath "${1:?usage: band_inside.sh FENORIS-CLI [DIR] [LEVEL]}")
dir=${2:-${TMPDIR:-/tmp}/fenoris-bench-report}
level=${3:-0.9}
mkdir -p "$dir"
cd "$dir"

if [[ ! -f T.dbf ]]; then
    "$cli" generate T.dbf --trees 100000 --plots 5000 --years 30 >/dev/null
fi

# One line per pair: its points on model curves and those outside their band.
count_pair() {
    "$cli" model T.dbf --plot "$1" --species "$2" --band "$3" | awk -F, -v pair="$1 $2" '
        NR > 1 && $3 ~ /^model/ && $6 != "" {
            points++
            tolerance = 1e-9 * ($5 < 0 ? -$5 : $5) + 1e-12
            if ($5 < $6 - tolerance || $5 > $7 + tolerance) outside++
        }
        END { printf "%s %d %d\n", pair, points, outside }'
}
export -f count_pair
export cli

"$cli" query . "SELECT PLOT, SP FROM T GROUP BY PLOT, SP HAVING Count(*) > 5" | tail -n +2 | tr ',' ' ' |
    xargs -P "$(nproc)" -n 2 bash -c 'count_pair "$0" "$1" '"$level" >pairs.txt

awk -v level="$level" '{ pairs++; points += $3; outside += $4; if ($4 > 0) pairsOutside++ }
    END {
        printf "%d pairs, %d points on model curves, %d outside their band at %s (%.3f %% inside; %d pairs with a point outside)%s\n",
            pairs, points, outside, level, 100 * (points - outside) / points, pairsOutside,
            ((points - outside) >= 0.99 * points) ? "" : "  (under the 99 % target)"
    }' pairs.txt

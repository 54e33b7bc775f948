# Shared by the benchmark scripts (sourced, not run): wall times of whole commands, and the median
# and spread of a list of figures.

# The clock is bash's own: a fork of date(1) at each end of a run would add a millisecond to both
# sides of every pair and bring their ratio towards 1. The decimal point follows the locale.
now() { printf '%s' "${EPOCHREALTIME/,/.}"; }
is_number() { [[ $1 =~ ^[0-9]+([.][0-9]+)?$ ]]; }

# Wall time of one run of the command, in seconds; nothing when the command fails.
time_once() {
    local start end
    start=${EPOCHREALTIME/,/.}
    "$@" >/dev/null || return 0
    end=${EPOCHREALTIME/,/.}
    awk -v a="$start" -v b="$end" 'BEGIN { printf "%.6f", b - a }'
}

# The median of the numbers given as arguments ("missing" when there is none).
median_of() {
    (($# > 0)) || { echo missing; return; }
    printf '%s\n' "$@" | sort -g |
        awk '{ v[NR] = $1 } END { printf "%.6f", (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# "median (smallest-largest)" of the numbers given after the printf format of one figure.
spread_of() {
    local format=$1
    shift
    (($# > 0)) || { printf missing; return; }
    printf '%s\n' "$@" | sort -g | awk -v f="$format" '{ v[NR] = $1 }
        END { m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
              printf f " (" f "-" f ")", m, v[1], v[NR] }'
}

# The ratios a_i / b_i of two lists of the same length, given as "a1 a2 ... -- b1 b2 ...".
ratios_of() {
    local -a a=() b=()
    while (($# > 0)) && [[ $1 != -- ]]; do a+=("$1"); shift; done
    shift
    b=("$@")
    for ((i = 0; i < ${#a[@]} && i < ${#b[@]}; i++)); do
        awk -v x="${a[i]}" -v y="${b[i]}" 'BEGIN { if (y > 0) printf "%.4f\n", x / y }'
    done
}

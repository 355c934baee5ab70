"""Checks `fenoris-cli survey` against figures worked out here from the bytes of the table alone.

For the SCBI class table (damage classes) and a generated table (per cent), reads the dBASE file and
its side files byte by byte, without the program's reader, and works out every row of the survey:
for each species and for all (`*`) and each survey year the ratio estimates over the plots (mean of
the living trees, share above 25 %, dead share, change since the previous survey year over the trees
living in both) with the linearised standard error of cluster sampling and the t interval on m - 1
degrees of freedom (t from the incomplete beta function, computed here), the plots' unweighted mean,
and the counts; and with --trends the Mann-Kendall test and Sen's slope of the yearly means with the
counts of plots whose own trend is up, down or neither. Integers must be equal, numbers equal to
1e-9 relative. Exits 1 and names every difference otherwise.

Usage: survey_check.py FENORIS-CLI"""
import csv
import io
import math
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from report_pairs import read_dbf, side_lines, trend, year_statistics  # noqa: E402

LEVEL = 0.95
SHARE = 25
MIN_TREES = 10
CLASS_PERCENT = [5.0, 17.5, 42.5, 65.0, 85.0, 100.0]


def beta_fraction(a, b, x):
    """The continued fraction of the regularised incomplete beta function (modified Lentz)."""
    tiny = 1e-300
    c, d = 1.0, 1.0 - (a + b) * x / (a + 1)
    d = 1.0 / (d if abs(d) > tiny else tiny)
    h = d
    for m in range(1, 10000):
        for numerator in (m * (b - m) * x / ((a + 2 * m - 1) * (a + 2 * m)),
                          -(a + m) * (a + b + m) * x / ((a + 2 * m) * (a + 2 * m + 1))):
            d = 1.0 + numerator * d
            d = 1.0 / (d if abs(d) > tiny else tiny)
            c = 1.0 + numerator / c
            c = c if abs(c) > tiny else tiny
            h *= d * c
        if abs(d * c - 1) < 1e-16:
            break
    return h


def incomplete_beta(a, b, x):
    if x <= 0:
        return 0.0
    if x >= 1:
        return 1.0
    front = math.exp(math.lgamma(a + b) - math.lgamma(a) - math.lgamma(b) + a * math.log(x) + b * math.log1p(-x))
    if x < (a + 1) / (a + b + 2):
        return front * beta_fraction(a, b, x) / a
    return 1 - front * beta_fraction(b, a, 1 - x) / b


def t_upper(t, df):
    """P(T > t) for t >= 0."""
    return 0.5 * incomplete_beta(df / 2, 0.5, df / (df + t * t))


def t_quantile(p, df):
    """The t with P(T <= t) = p, p > 0.5, by bisection."""
    lo, hi = 0.0, 1.0
    while t_upper(hi, df) > 1 - p:
        hi *= 2
    for _ in range(200):
        mid = (lo + hi) / 2
        if t_upper(mid, df) > 1 - p:
            lo = mid
        else:
            hi = mid
    return (lo + hi) / 2


def ratio(clusters):
    """(estimate, se, lo, hi) over the clusters with n > 0, None when there is none."""
    used = [(y, n) for y, n in clusters if n > 0]
    m = len(used)
    if m == 0:
        return None
    r = math.fsum(y for y, _ in used) / math.fsum(n for _, n in used)
    if m < 2:
        return r, None, None, None
    nbar = math.fsum(n for _, n in used) / m
    se = math.sqrt(math.fsum((y - r * n) ** 2 for y, n in used) / (m * (m - 1) * nbar ** 2))
    t = t_quantile((1 + LEVEL) / 2, m - 1)
    return r, se, r - t * se, r + t * se


def read_table(path, classes):
    """The trees grouped by plot and species, each a list of per cent values (None: no value) in
    ascending order of the survey years, and the years."""
    columns, records = read_dbf(path)
    base = os.path.splitext(path)[0]
    roles = side_lines(base + ".var")
    year_texts = side_lines(base + ".yrs")
    plot_column = columns[roles.index("PlotNames")]
    species_column = columns[roles.index("Species")]
    year_columns = sorted((int(y), columns[c]) for c, y in enumerate(year_texts[:len(columns)]) if y.strip("-"))
    groups = {}
    for record in records:
        plot, species = record[plot_column], record[species_column]
        if not plot or not species:
            continue
        values = []
        for _, column in year_columns:
            text = record[column]
            stored = None if text is None else round(float(text))
            if stored is None or stored < 0:
                values.append(None)
            elif classes:
                values.append(CLASS_PERCENT[stored] if stored <= 5 else None)
            else:
                values.append(float(stored))
        groups.setdefault(plot, {}).setdefault(species, []).append(values)
    return groups, [y for y, _ in year_columns]


def group_trees(plot_species, species):
    return [t for s, trees in plot_species.items() if species in ("*", s) for t in trees]


def year_rows(groups, years):
    rows = {}
    all_species = sorted({s for plot in groups.values() for s in plot})
    for species in ["*"] + all_species:
        plots = [trees for trees in (group_trees(p, species) for p in groups.values()) if trees]
        for k, year in enumerate(years):
            mean, over, dead, change, plot_means = [], [], [], [], []
            counts = {"plots": 0, "trees": 0, "living": 0, "common": 0}
            for trees in plots:
                values = [t[k] for t in trees if t[k] is not None]
                living = [v for v in values if v < 100]
                n_dead = len(values) - len(living)
                counts["plots"] += bool(values)
                counts["trees"] += len(values)
                counts["living"] += len(living)
                if living:
                    plot_means.append(sum(living) / len(living))
                mean.append((math.fsum(living), len(living)))
                over.append((100 * sum(1 for v in living if v > SHARE), len(living)))
                dead.append((100 * n_dead, len(values)))
                if k > 0:
                    pairs = [(t[k - 1], t[k]) for t in trees
                             if t[k] is not None and t[k] < 100 and t[k - 1] is not None and t[k - 1] < 100]
                    counts["common"] += len(pairs)
                    change.append((math.fsum(b - a for a, b in pairs), len(pairs)))
            row = {"plots": counts["plots"], "trees": counts["trees"], "living": counts["living"],
                   "plot_mean": sum(plot_means) / len(plot_means) if plot_means else None,
                   "common_trees": counts["common"] if k > 0 else None}
            for name, clusters in (("mean", mean), ("over", over), ("dead", dead), ("change", change)):
                figures = ratio(clusters) if clusters else None
                for suffix, value in zip(("", "_se", "_lo", "_hi"), figures or (None,) * 4):
                    row[name + suffix] = value
            rows[(species, str(year))] = row
    return rows


def trend_rows(groups, years, means):
    rows = {}
    for species in {s for s, _ in means}:
        series = [(int(y), means[(s, y)]) for s, y in sorted(means, key=lambda key: int(key[1]))
                  if s == species and means[(s, y)] is not None]
        s, p, sen, lo, hi = trend(series)
        row = {"years": len(series), "mk_s": s, "mk_p": p, "sen_slope": sen, "sen_lo": lo, "sen_hi": hi,
               "plots": 0, "plots_up": 0, "plots_down": 0, "plots_flat": 0}
        for plot in groups.values():
            trees = group_trees(plot, species)
            if not trees or len(trees) < MIN_TREES:
                continue
            stats = [None] * len(years) if len(trees) < 5 else \
                [year_statistics([t[k] for t in trees]) for k in range(len(years))]
            plot_means = [(years[k], st[0]) for k, st in enumerate(stats) if st is not None and st[2]]
            ps, pp, _, _, _ = trend(plot_means)
            if ps is None:
                continue
            row["plots"] += 1
            if pp is not None and pp < 1 - LEVEL and ps != 0:
                row["plots_up" if ps > 0 else "plots_down"] += 1
            else:
                row["plots_flat"] += 1
        rows[(species,)] = row
    return rows


def differs(written, mine):
    if mine is None or written == "":
        return (mine is None) != (written == "")
    if isinstance(mine, int):
        return written != str(mine)
    return abs(float(written) - mine) > 1e-9 * max(abs(mine), 1.0)


def compare(what, written_text, expected, key_columns):
    rows = list(csv.DictReader(io.StringIO(written_text)))
    failures = 0
    keys = [tuple(r[c] for c in key_columns) for r in rows]
    if sorted(keys) != sorted(expected) or len(set(keys)) != len(keys):
        print(what, ": rows", sorted(set(keys) ^ set(expected))[:10], "differ")
        failures += 1
    for row, key in zip(rows, keys):
        for column, mine in expected.get(key, {}).items():
            if differs(row[column], mine):
                print("%s %s %s: written %r, worked out %r" % (what, key, column, row[column], mine))
                failures += 1
    return failures, rows


def check(cli, table, classes, extra=()):
    value_type = ["--value-type", "classes" if classes else "percent"]
    written = subprocess.run([cli, "survey", table] + value_type + list(extra), check=True, capture_output=True,
                             text=True).stdout
    groups, years = read_table(table, classes)
    expected = year_rows(groups, years)
    failures, rows = compare(table + " survey", written, expected, ("species", "year"))
    trends = subprocess.run([cli, "survey", table, "--trends"] + value_type + list(extra), check=True,
                            capture_output=True, text=True).stdout
    means = {key: row["mean"] for key, row in expected.items()}
    more, trend_written = compare(table + " trends", trends, trend_rows(groups, years, means), ("species",))
    return failures + more, rows, trend_written


def main():
    cli = sys.argv[1]
    failures = 0
    fixtures = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fixtures", "scbi")
    with tempfile.TemporaryDirectory() as work:
        for name in ("SCBI_CLASS.DBF", "SCBI_CLASS.var", "SCBI_CLASS.yrs"):
            shutil.copy(os.path.join(fixtures, name), work)
        found, rows, _ = check(cli, os.path.join(work, "SCBI_CLASS.DBF"), True)
        failures += found
        # The check says something only when the table has the figures it checks.
        if not any(r["mean_se"] for r in rows) or not any(r["dead_se"] for r in rows):
            print("SCBI: no mean or dead share with a standard error: the check says little")
            failures += 1
        table = os.path.join(work, "T.dbf")
        subprocess.run([cli, "generate", table, "--trees", "3000", "--plots", "60", "--years", "8", "--seed",
                        "38"], check=True, stdout=subprocess.DEVNULL)
        found, rows, trends = check(cli, table, False)
        failures += found
        if not any(r["change_se"] for r in rows) or not any(int(r["plots_up"]) + int(r["plots_down"])
                                                             for r in trends):
            print("generated table: no change with a standard error or no plot with a trend")
            failures += 1
    print("survey checked,", failures, "differences")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

"""Checks `fenoris-cli species-model` against R's msm on two generated tables.

Generates a per-cent table with blank years (so that the intervals between a tree's observations
differ) and a damage-class table, takes the species with the most trees of each, and fits it twice:
with the program, and with msm on the trees' classes read here from the table's bytes (each year's
value classed, a tree's values after its first dead year left out, trees with fewer than two
observations left out). msm gets the moves the program estimated, and is fitted with a tight
tolerance, polished by Fisher scoring. Intensities must agree to 1e-4 relative, their standard errors (msm's
qmatrix.msm(ci = "delta")) to 1e-3 and -2 log L to 1e-6 relative. Exits 1 and names every
difference otherwise; exits 77 (skipped) when Rscript or msm is missing.

Usage: species_model_check.py FENORIS-CLI"""
import csv
import io
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from report_pairs import read_dbf  # noqa: E402

R_FIT = r"""
suppressPackageStartupMessages(library(msm))
args <- commandArgs(trailingOnly = TRUE)
data <- read.csv(args[1])
moves <- read.csv(args[2])
k <- max(data$state)
q <- matrix(0, k, k)
for (i in seq_len(nrow(moves))) q[moves$from[i], moves$to[i]] <- 0.1
tight <- list(fnscale = nrow(data) - length(unique(data$tree)), maxit = 10000, reltol = 1e-14)
fit <- msm(state ~ year, subject = tree, data = data, qmatrix = q, control = tight)
# BFGS stops short along flat directions (an intensity of a rare class); Fisher scoring from there,
# then BFGS again, reach the maximum to the digits compared.
fit <- msm(state ~ year, subject = tree, data = data, qmatrix = qmatrix.msm(fit, ci = "none"),
           opt.method = "fisher")
fit <- msm(state ~ year, subject = tree, data = data, qmatrix = qmatrix.msm(fit, ci = "none"), control = tight)
qm <- qmatrix.msm(fit, ci = "delta")
out <- data.frame(from = moves$from, to = moves$to,
                  estimate = qm$estimates[cbind(moves$from, moves$to)],
                  se = qm$SE[cbind(moves$from, moves$to)])
write.csv(out, args[3], row.names = FALSE)
cat(sprintf("%.15g\n", fit$minus2loglik), file = args[4])
"""


def classify(text, classes):
    """The class of a stored value, None for no observation (as the program reads values)."""
    if text is None:
        return None
    stored = round(float(text))
    if stored < 0:
        return None
    c = stored if classes else round(stored / 20)
    return c if 0 <= c <= 5 else None


def panel(table, classes):
    """The species with most trees and its trees' (year, class) sequences up to their first death."""
    fields, records = read_dbf(table)
    years = sorted((int(f[1:]), f) for f in fields if re.fullmatch(r"D\d{4}", f))
    counts = {}
    for r in records:
        counts[r["SP"]] = counts.get(r["SP"], 0) + 1
    species = max(sorted(counts), key=lambda s: counts[s])
    trees = []
    for r in records:
        if r["SP"] != species:
            continue
        seq = []
        for year, field in years:
            c = classify(r[field], classes)
            if c is None:
                continue
            seq.append((year, c))
            if c == 5:
                break
        if len(seq) >= 2:
            trees.append(seq)
    return species, trees


def run_msm(work, trees, kept, moves):
    state = {c: i + 1 for i, c in enumerate(kept)}
    with open(os.path.join(work, "panel.csv"), "w") as f:
        f.write("tree,year,state\n")
        for t, seq in enumerate(trees):
            for year, c in seq:
                f.write(f"{t + 1},{year},{state[c]}\n")
    with open(os.path.join(work, "moves.csv"), "w") as f:
        f.write("from,to\n")
        for a, b in moves:
            f.write(f"{state[a]},{state[b]}\n")
    with open(os.path.join(work, "fit.R"), "w") as f:
        f.write(R_FIT)
    subprocess.run(["Rscript", os.path.join(work, "fit.R"), os.path.join(work, "panel.csv"),
                    os.path.join(work, "moves.csv"), os.path.join(work, "q.csv"), os.path.join(work, "m2ll.txt")],
                   check=True, capture_output=True, text=True)
    with open(os.path.join(work, "q.csv")) as f:
        q = {(kept[int(r["from"]) - 1], kept[int(r["to"]) - 1]): (float(r["estimate"]), float(r["se"]))
             for r in csv.DictReader(f)}
    return q, float(open(os.path.join(work, "m2ll.txt")).read())


def check(cli, work, name, options, classes):
    folder = os.path.join(work, name)
    table = os.path.join(folder, "T.dbf")
    subprocess.run([cli, "generate", table] + options, check=True, capture_output=True)
    species, trees = panel(table, classes)
    done = subprocess.run([cli, "species-model", table, "--species", species, "--draws", "0", "--value-type",
                           "classes" if classes else "percent"], capture_output=True, text=True)
    if done.returncode != 0:
        return [f"{name}: species-model exits {done.returncode}: {done.stderr}"]
    rows = list(csv.DictReader(io.StringIO(done.stdout)))
    mine = {(int(r["from_class"]), int(r["to_class"])): (float(r["estimate"]), float(r["se"]))
            for r in rows if r["quantity"] == "q"}
    figures = {r["quantity"]: float(r["estimate"]) for r in rows if r["quantity"] in ("minus2loglik", "trees",
                                                                                    "observations")}
    kept = sorted({c for seq in trees for _, c in seq})
    errors = []
    if figures["trees"] != len(trees) or figures["observations"] != sum(len(s) - 1 for s in trees):
        errors.append(f"{name}: {figures['trees']} trees and {figures['observations']} pairs, "
                      f"the table has {len(trees)} and {sum(len(s) - 1 for s in trees)}")
    theirs, m2ll = run_msm(folder, trees, kept, sorted(mine))
    if abs(figures["minus2loglik"] - m2ll) > 1e-6 * abs(m2ll):
        errors.append(f"{name}: -2 log L {figures['minus2loglik']!r}, msm {m2ll!r}")
    for move, (q, se) in sorted(theirs.items()):
        got_q, got_se = mine[move]
        if abs(got_q - q) > 1e-4 * q:
            errors.append(f"{name}: q{move} {got_q!r}, msm {q!r}")
        if abs(got_se - se) > 1e-3 * se:
            errors.append(f"{name}: se of q{move} {got_se!r}, msm {se!r}")
    print(f"{name}: species {species}, {len(trees)} trees, {len(mine)} intensities, -2 log L {m2ll}")
    return errors


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    if shutil.which("Rscript") is None or subprocess.run(
            ["Rscript", "-e", "library(msm)"], capture_output=True).returncode != 0:
        print("Rscript with msm is missing: skipped", file=sys.stderr)
        return 77
    cli = os.path.abspath(sys.argv[1])
    with tempfile.TemporaryDirectory() as work:
        errors = check(cli, work, "percent", ["--trees", "1500", "--plots", "60", "--years", "10",
                                              "--blank-share", "12", "--seed", "7"], False)
        errors += check(cli, work, "classes", ["--trees", "1500", "--plots", "60", "--years", "10",
                                               "--value-type", "classes", "--seed", "11"], True)
    for e in errors:
        print(e, file=sys.stderr)
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main())

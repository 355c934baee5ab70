"""Checks `fenoris-cli survey` against R's survey package on a generated table.

Generates a per-cent table of 3,000 trees on 150 plots over 8 years and, for every survey year, for all
species together and for each species, estimates in R with the plots as clusters
(svydesign(ids = ~plot), svyratio): the mean defoliation of the living trees with a value and the dead
share of the trees with a value, with their linearised standard errors. R reads the table with
foreign's read.dbf; the columns' roles and years come from the side files. Estimates and standard
errors must agree to 1e-10 relative. Exits 1 and names every difference otherwise; exits 77 (skipped)
when Rscript or the survey package is missing.

Usage: survey_against_r.py FENORIS-CLI"""
import csv
import io
import os
import shutil
import subprocess
import sys
import tempfile

R_ESTIMATE = r"""
suppressPackageStartupMessages({ library(foreign); library(survey) })
args <- commandArgs(trailingOnly = TRUE)
trees <- read.dbf(args[1], as.is = TRUE)
plot <- args[2]; species <- args[3]; years <- strsplit(args[4], ",")[[1]]; columns <- strsplit(args[5], ",")[[1]]
estimate <- function(rows, value) {
  des <- svydesign(ids = ~plot, data = data.frame(plot = rows[[plot]], y = value, one = 1))
  r <- svyratio(~y, ~one, des)
  c(coef(r), SE(r))
}
out <- NULL
for (sp in c("*", sort(unique(trees[[species]])))) {
  chosen <- if (sp == "*") trees else trees[trees[[species]] == sp, ]
  for (i in seq_along(years)) {
    v <- round(chosen[[columns[i]]])
    with_value <- !is.na(v) & v >= 0
    living <- with_value & v < 100
    if (sum(living) > 0) {
      m <- estimate(chosen[living, ], v[living])
      out <- rbind(out, data.frame(species = sp, year = years[i], figure = "mean", estimate = m[1], se = m[2]))
    }
    if (sum(with_value) > 0) {
      d <- estimate(chosen[with_value, ], 100 * (v[with_value] >= 100))
      out <- rbind(out, data.frame(species = sp, year = years[i], figure = "dead", estimate = d[1], se = d[2]))
    }
  }
}
write.csv(out, row.names = FALSE)
"""


def side_file(path):
    with open(path, encoding="latin-1") as f:
        return [line.strip() for line in f.read().splitlines()[1:]]


def close(a, b):
    return abs(a - b) <= 1e-10 * max(abs(a), abs(b), 1e-300) or (a == 0 and abs(b) < 1e-12)


def main():
    cli = sys.argv[1]
    if not shutil.which("Rscript"):
        print("Rscript is missing")
        return 77
    has_survey = subprocess.run(["Rscript", "-e", "library(survey)"], capture_output=True)
    if has_survey.returncode != 0:
        print("R's survey package is missing")
        return 77
    with tempfile.TemporaryDirectory() as tmp:
        table = os.path.join(tmp, "T.dbf")
        subprocess.run([cli, "generate", table, "--trees", "3000", "--plots", "150", "--years", "8"], check=True,
                       capture_output=True)
        written = subprocess.run([cli, "survey", table], check=True, capture_output=True, text=True).stdout
        # The side files give one line per column in the table's order: its role or its survey year.
        columns = subprocess.run([cli, "query", tmp, "SELECT * FROM 'T.dbf' LIMIT 1"], check=True,
                                 capture_output=True, text=True).stdout.splitlines()[0].split(",")
        roles = dict(zip(side_file(os.path.join(tmp, "T.var")), columns))
        years = [(year, column) for year, column in zip(side_file(os.path.join(tmp, "T.yrs")), columns)
                 if year != "-"]
        r = subprocess.run(["Rscript", "-e", R_ESTIMATE, table, roles["PlotNames"], roles["Species"],
                            ",".join(y for y, _ in years), ",".join(c for _, c in years)],
                           check=True, capture_output=True, text=True).stdout
    program = {(row["species"], row["year"]): row for row in csv.DictReader(io.StringIO(written))}
    failures = compared = 0
    for row in csv.DictReader(io.StringIO(r)):
        ours = program.get((row["species"], row["year"]))
        if ours is None:
            print("no survey row for", row["species"], row["year"])
            failures += 1
            continue
        for r_column, our_column in (("estimate", row["figure"]), ("se", row["figure"] + "_se")):
            compared += 1
            if not ours[our_column] or not close(float(row[r_column]), float(ours[our_column])):
                print(row["species"], row["year"], our_column, "R", row[r_column], "program", ours[our_column])
                failures += 1
    if compared < 100:
        print("only", compared, "figures compared")
        failures += 1
    print("survey against R:", compared, "figures compared,", failures, "differences")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

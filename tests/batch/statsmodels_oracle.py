"""Compares zorfit's JSON (--stats --residuals) with statsmodels.

usage: statsmodels_oracle.py DATA JSON TERMS [WEIGHTCOLUMN|-] [SIGMACOLUMN|-]

TERMS: the powers of X1 in the form, comma separated ("0,1,2"; 0 is the constant term).
The function value is X2. Weights come from a column (w = X<col>) or as 1/X<col>^2.
The fit is WLS on the records of weight above 0; the influence measures are those of OLS on
the rows scaled by sqrt(w), which is what WLS means by them. Prints "ok" or the mismatches.
"""
import json
import math
import sys

import numpy as np
import statsmodels.api as sm

data_path, json_path, terms, weight_col, sigma_col = sys.argv[1:6]
data = np.loadtxt(data_path, ndmin=2)
report = json.load(open(json_path))
powers = [int(p) for p in terms.split(",")]
x, y = data[:, 0], data[:, 1]
if weight_col != "-":
    w = data[:, int(weight_col) - 1]
elif sigma_col != "-":
    w = 1 / data[:, int(sigma_col) - 1] ** 2
else:
    w = np.ones(len(y))
used = w > 0
X = np.column_stack([x ** p for p in powers])
has_constant = 0 in powers
model = sm.WLS(y[used], X[used], weights=w[used], hasconst=has_constant)
fit = model.fit()
root = np.sqrt(w[used])
influence = sm.OLS(y[used] * root, X[used] * root[:, None], hasconst=has_constant).fit().get_influence()

problems = []


def close(name, ours, theirs, tolerance=1e-9):
    if ours is None or theirs is None or not math.isfinite(theirs):
        if not (ours is None and (theirs is None or not math.isfinite(theirs))):
            problems.append(f"{name}: zorfit {ours}, statsmodels {theirs}")
        return
    scale = max(abs(theirs), 1e-300)
    if abs(ours - theirs) > tolerance * scale and abs(ours - theirs) > 1e-13:
        problems.append(f"{name}: zorfit {ours!r}, statsmodels {theirs!r}")


coefficients = report["coefficients"]
for i, c in enumerate(coefficients):
    close(f"a{i + 1}", c["value"], fit.params[i])
    close(f"se{i + 1}", c["se"], fit.bse[i])
    close(f"t{i + 1}", c["t"], fit.tvalues[i])
    close(f"p{i + 1}", c["p"], fit.pvalues[i], 1e-7)
    low, high = fit.conf_int(0.05)[i]
    close(f"ci{i + 1} low", c["ci95"][0], low)
    close(f"ci{i + 1} high", c["ci95"][1], high)
close("sum of squares", report["sum_squared_errors"], fit.ssr)
close("residual se", report["residual_se"], math.sqrt(fit.scale) if fit.df_resid > 0 else None)
if report["dof"] != int(fit.df_resid):
    problems.append(f"dof: zorfit {report['dof']}, statsmodels {fit.df_resid}")
close("R2", report["r_squared"], fit.rsquared)
close("adjusted R2", report["adjusted_r_squared"], fit.rsquared_adj)
if fit.df_model > 0:
    close("F", report["f"], float(fit.fvalue))
    close("F p", report["f_p"], float(fit.f_pvalue), 1e-7)
for i, row in enumerate(fit.cov_params()):
    for j, value in enumerate(row):
        close(f"cov[{i + 1}][{j + 1}]", report["covariance"][i][j], value)

rows = report["residuals"]
if len(rows) != len(y):
    problems.append(f"{len(rows)} residual rows for {len(y)} records")
k = 0
fitted_all = X @ fit.params
for d, row in enumerate(rows):
    close(f"fitted {d + 1}", row["fitted"], fitted_all[d])
    close(f"residual {d + 1}", row["residual"], y[d] - fitted_all[d], 1e-7)
    if not used[d]:
        if row["standardised"] is not None or row["leverage"] != 0:
            problems.append(f"record {d + 1} of weight 0 has influence {row}")
        continue
    close(f"leverage {d + 1}", row["leverage"], influence.hat_matrix_diag[k])
    close(f"standardised {d + 1}", row["standardised"], influence.resid_studentized_internal[k], 1e-7)
    close(f"cook {d + 1}", row["cook"], influence.cooks_distance[0][k], 1e-7)
    k += 1
# Ties (all |r| = 1 with one degree of freedom left) may name any of them.
magnitudes = np.abs(influence.resid_studentized_internal)
marked = report["largest_standardised_record"]
position = list(np.flatnonzero(used) + 1).index(marked) if marked in np.flatnonzero(used) + 1 else None
if position is None or magnitudes[position] < magnitudes.max() * (1 - 1e-9):
    problems.append(f"largest: zorfit {marked}, statsmodels {int(np.argmax(magnitudes))}")

print("\n".join(problems) if problems else "ok")

// Classic test problems. Sources: root finding — Wallis's cubic, Kepler's
// equation, and functions of Alefeld, Potra and Shi (ACM TOMS 21, 1995);
// systems — Moré, Garbow and Hillstrom (ACM TOMS 7, 1981); bound-constrained
// — Powell's points-on-a-plane problem (Cambridge report NA2009/06);
// constrained — Box (Computer Journal 8, 1965), Hock and Schittkowski
// problem 21, and the Rosen-Suzuki problem.
#include "bench/problems/problems.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

// Holds five tables of test problems, each row pairing its data with function pointers that fill
// the start and compute the values, and exposes them through C functions addressed by a row index
// k. A caller asks for the count, then the sizes, allocates its arrays, calls setup for the start
// and bounds, and calls eval once per pass. The tables are constant and no state is kept between
// calls, so evaluations may come in any order. The name functions accept any k; the size, setup
// and eval functions outside the cvbb_r_ group need k from 0 to count - 1.
struct Root {
  const char* name;
  double a, b, x0, tol;
  // A plain function pointer, so a row's lambda must not capture anything.
  double (*f)(double);
};

// Each interval has values of opposite sign at its ends, such as -1 and 16 for wallis-cubic on
// 2..3, except root-at-bound, where f(a) is exactly 0. Every x0 lies strictly inside its interval.
const Root kRoots[] = {
    {"wallis-cubic", 2.0, 3.0, 2.2, 1e-10, [](double x) { return x * x * x - 2.0 * x - 5.0; }},
    {"cos-x", 0.0, 1.0, 0.2, 1e-10, [](double x) { return std::cos(x) - x; }},
    {"kepler-e0.9", 0.0, 3.14159, 0.5, 1e-10, [](double x) { return x - 0.9 * std::sin(x) - 1.0; }},
    {"exp-steep", 0.0, 1.0, 0.6, 1e-8, [](double x) { return std::exp(10.0 * x) - 10.0; }},
    {"log", 0.5, 5.0, 3.0, 1e-10, [](double x) { return std::log(x); }},
    {"x^12-1", 0.0, 1.5, 0.3, 1e-10, [](double x) { return std::pow(x, 12) - 1.0; }},
    {"aps-exp", 0.0, 1.0, 0.9, 1e-10,
     [](double x) { return 2.0 * x * std::exp(-5.0) - 2.0 * std::exp(-5.0 * x) + 1.0; }},
    {"tanh-steep", 0.0, 1.0, 0.7, 1e-10, [](double x) { return std::tanh(20.0 * (x - 0.25)); }},
    {"triple-root", -1.0, 1.5, 0.9, 1e-12, [](double x) { return x * x * x; }},
    {"flat-5th", 0.0, 1.3, 1.0, 1e-12, [](double x) { return std::pow(x - 0.5, 5); }},
    {"root-at-bound", 1.0, 3.0, 2.0, 1e-10, [](double x) { return x * x - 1.0; }},
    {"sin-x/2", 1.5, 3.14159, 1.6, 1e-10, [](double x) { return std::sin(x) - 0.5 * x; }},
};
// Taken from the array, so a new row is picked up by the count and the index check with no other
// change.
constexpr int kRootCount = sizeof kRoots / sizeof kRoots[0];

// One lo and hi serve every variable of a system; cvbb_sys_setup spreads them over the arrays. The
// hybrd run compares tol with the largest |f[i]|.
struct System {
  const char* name;
  int n;
  double lo, hi, tol;
  void (*start)(int n, double* x);
  void (*eval)(int n, const double* x, double* f);
};

const System kSystems[] = {
    {"rosenbrock", 2, -5.0, 5.0, 1e-8,
     [](int, double* x) {
       x[0] = -1.2;
       x[1] = 1.0;
     },
     [](int, const double* x, double* f) {
       // Both residuals vanish at (1, 1); at the start they are -4.4 and 2.2.
       f[0] = 10.0 * (x[1] - x[0] * x[0]);
       f[1] = 1.0 - x[0];
     }},
    {"freudenstein-roth", 2, -20.0, 20.0, 1e-8,
     [](int, double* x) {
       x[0] = 0.5;
       x[1] = -2.0;
     },
     [](int, const double* x, double* f) {
       // (5, 4) is a root: -13 + 5 + 8 = 0 here, and -29 + 5 + 24 = 0 in the next residual.
       f[0] = -13.0 + x[0] + ((5.0 - x[1]) * x[1] - 2.0) * x[1];
       f[1] = -29.0 + x[0] + ((x[1] + 1.0) * x[1] - 14.0) * x[1];
     }},
    {"helical-valley", 3, -10.0, 10.0, 1e-8,
     [](int, double* x) {
       x[0] = -1.0;
       x[1] = 0.0;
       x[2] = 0.0;
     },
     [](int, const double* x, double* f) {
       double theta = std::atan2(x[1], x[0]) / (2.0 * M_PI);
       // atan2 returns -pi instead of pi when x[1] is -0.0, which would turn theta from 0.5 to
       // -0.5 and shift f[0] by 100. Fixing the value makes both zeros agree on the negative axis,
       // where the start point lies.
       if (x[0] < 0.0 && x[1] == 0.0) theta = 0.5;
       f[0] = 10.0 * (x[2] - 10.0 * theta);
       f[1] = 10.0 * (std::sqrt(x[0] * x[0] + x[1] * x[1]) - 1.0);
       f[2] = x[2];
     }},
    {"powell-singular", 4, -5.0, 5.0, 1e-8,
     [](int, double* x) {
       x[0] = 3.0;
       x[1] = -1.0;
       x[2] = 0.0;
       x[3] = 1.0;
     },
     [](int, const double* x, double* f) {
       f[0] = x[0] + 10.0 * x[1];
       f[1] = std::sqrt(5.0) * (x[2] - x[3]);
       // This residual and the next are squares, so their derivatives vanish at the root x = 0 and
       // the Jacobian is singular there. A residual of 1e-8 here still allows x[1] - 2 x[2] to be
       // 1e-4.
       f[2] = (x[1] - 2.0 * x[2]) * (x[1] - 2.0 * x[2]);
       f[3] = std::sqrt(10.0) * (x[0] - x[3]) * (x[0] - x[3]);
     }},
    {"broyden-tridiagonal-10", 10, -5.0, 5.0, 1e-8,
     [](int n, double* x) {
       for (int i = 0; i < n; ++i) x[i] = -1.0;
     },
     [](int n, const double* x, double* f) {
       for (int i = 0; i < n; ++i) {
         // Neighbours beyond either end count as 0. With all x = -1 an inner residual is -5 + 1 +
         // 2 + 1 = -1, while the first is -2 and the last -3.
         const double xm = i > 0 ? x[i - 1] : 0.0, xp = i + 1 < n ? x[i + 1] : 0.0;
         f[i] = (3.0 - 2.0 * x[i]) * x[i] - xm - 2.0 * xp + 1.0;
       }
     }},
    {"discrete-bvp-10", 10, -5.0, 5.0, 1e-8,
     [](int n, double* x) {
       const double h = 1.0 / (n + 1);
       // The start is t(t - 1) at the inner grid points t = (i + 1)h, which is zero at both ends
       // like the boundary values used in eval. For n = 10 the first entry is (1/11)(-10/11),
       // about -0.083.
       for (int i = 0; i < n; ++i) x[i] = (i + 1) * h * ((i + 1) * h - 1.0);
     },
     [](int n, const double* x, double* f) {
       const double h = 1.0 / (n + 1);
       for (int i = 0; i < n; ++i) {
         const double t = (i + 1) * h, xm = i > 0 ? x[i - 1] : 0.0, xp = i + 1 < n ? x[i + 1] : 0.0;
         // Central differences for u'' = (u + t + 1)^3 / 2, multiplied through by h squared, so
         // residuals are small by scaling as well as by accuracy.
         f[i] = 2.0 * x[i] - xm - xp + h * h * std::pow(x[i] + t + 1.0, 3) / 2.0;
       }
     }},
    {"trigonometric-10", 10, -5.0, 5.0, 1e-8,
     [](int n, double* x) {
       for (int i = 0; i < n; ++i) x[i] = 1.0 / n;
     },
     [](int n, const double* x, double* f) {
       // The cosine sum is shared by all the residuals, so it is formed once before them. At x = 0
       // it equals n and every residual is zero.
       double s = 0.0;
       for (int j = 0; j < n; ++j) s += std::cos(x[j]);
       for (int i = 0; i < n; ++i) f[i] = n - s + (i + 1) * (1.0 - std::cos(x[i])) - std::sin(x[i]);
     }},
    {"broyden-tridiagonal-100", 100, -5.0, 5.0, 1e-8,
     [](int n, double* x) {
       for (int i = 0; i < n; ++i) x[i] = -1.0;
     },
     [](int n, const double* x, double* f) {
       // A separate copy of the residuals of broyden-tridiagonal-10; change both together if the
       // two rows are to differ only in size.
       for (int i = 0; i < n; ++i) {
         const double xm = i > 0 ? x[i - 1] : 0.0, xp = i + 1 < n ? x[i + 1] : 0.0;
         f[i] = (3.0 - 2.0 * x[i]) * x[i] - xm - 2.0 * xp + 1.0;
       }
     }},
};
constexpr int kSystemCount = sizeof kSystems / sizeof kSystems[0];

// Powell's test: M points in the plane, minimise the sum of the reciprocals
// of their distances, the coordinates in [-1, 1]; started on the unit circle.
double points_objective(int n, const double* x) {
  double f = 0.0;
  // n counts coordinates, two per point, and must be even. i and j are the ends of coordinate
  // pairs, and j < i takes each pair of points once: n = 10 means 5 points and 10 terms. The floor
  // on the squared distance limits a term to 1000, so coinciding points stay finite.
  for (int i = 2; i <= n; i += 2) {
    for (int j = 2; j < i; j += 2) {
      const double dx = x[i - 2] - x[j - 2], dy = x[i - 1] - x[j - 1];
      // As published: squared distances below 1e-6 count as 1e-6.
      f += 1.0 / std::sqrt(std::max(dx * dx + dy * dy, 1.0E-6));
    }
  }
  return f;
}

// Spaces the m points evenly by angle, the last at a full turn, (1, 0). For n = 10 the first is at
// 72 degrees, about (0.309, 0.951).
void points_start(int n, double* x) {
  const int m = n / 2;
  for (int j = 1; j <= m; ++j) {
    const double t = j * 2.0 * M_PI / m;
    x[2 * j - 2] = std::cos(t);
    x[2 * j - 1] = std::sin(t);
  }
}

// npt is the number of interpolation points for BOBYQA. rhobeg and rhoend are lengths on bounds
// scaled to -1..+1: rosenbrock-box has bounds 4 wide, so its 0.5 is a first step of 1.0 in x.
struct Box {
  const char* name;
  int n, npt;
  double rhobeg, rhoend;
  void (*setup)(int n, double* x0, double* lo, double* hi);
  double (*eval)(int n, const double* x);
};

void unit_box(int n, double* x0, double* lo, double* hi) {
  points_start(n, x0);
  for (int i = 0; i < n; ++i) {
    lo[i] = -1.0;
    hi[i] = 1.0;
  }
}

const Box kBoxes[] = {
    {"points-10-npt16", 10, 16, 0.1, 1e-6, unit_box, points_objective},
    {"points-10-npt21", 10, 21, 0.1, 1e-6, unit_box, points_objective},
    {"points-20-npt26", 20, 26, 0.1, 1e-6, unit_box, points_objective},
    {"points-20-npt41", 20, 41, 0.1, 1e-6, unit_box, points_objective},
    {"rosenbrock-box", 2, 5, 0.5, 1e-8,
     [](int, double* x0, double* lo, double* hi) {
       // The unconstrained minimiser (1, 1) lies inside this box, so no bound is active at the
       // solution.
       x0[0] = -1.2;
       x0[1] = 1.0;
       lo[0] = -2.0;
       hi[0] = 2.0;
       lo[1] = -1.0;
       hi[1] = 3.0;
     },
     [](int, const double* x) { return 100.0 * std::pow(x[1] - x[0] * x[0], 2) + std::pow(1.0 - x[0], 2); }},
    {"active-bounds-5", 5, 11, 0.2, 1e-8,
     [](int n, double* x0, double* lo, double* hi) {
       for (int i = 0; i < n; ++i) {
         x0[i] = 0.5;
         lo[i] = 0.0;
         hi[i] = 1.0;
       }
     },
     [](int n, const double* x) {
       // Centres partly outside the box, so the minimiser has active bounds.
       static const double c[5] = {1.5, -0.5, 0.3, 0.7, 2.0};
       // c has five entries, so n must not exceed 5. The term in s couples the variables, so they
       // cannot be solved one by one. At the minimiser x = (1, 0, 0.05, 0.45, 1), s = 2.5 and f =
       // 1.625 + 0.625 = 2.25, with three bounds active.
       double f = 0.0, s = 0.0;
       for (int i = 0; i < n; ++i) {
         f += (x[i] - c[i]) * (x[i] - c[i]);
         s += x[i];
       }
       return f + 0.1 * s * s;
     }},
};
constexpr int kBoxCount = sizeof kBoxes / sizeof kBoxes[0];

// setup and eval get no n, since each row fixes its own size. eval returns the objective to
// minimise and writes m constraints, each satisfied when c[i] >= 0.
struct Con {
  const char* name;
  int n, m;
  double fbest;
  void (*setup)(double* x0, double* lo, double* hi);
  double (*eval)(const double* x, double* c);
};

// The order matters: the rosen-suzuki row of kNlps evaluates through kCons[2], so a row inserted
// before that entry would silently give it another problem's functions.
const Con kCons[] = {
    // Box's problem, as a minimisation of -f; optimum f = 1 at (3, sqrt 3).
    {"box-1965", 2, 3, -1.0,
     [](double* x0, double* lo, double* hi) {
       x0[0] = 1.0;
       x0[1] = 0.5;
       lo[0] = 0.0;
       hi[0] = 6.0;
       lo[1] = 0.0;
       hi[1] = 6.0;
     },
     [](const double* x, double* c) {
       const double s3 = std::sqrt(3.0);
       // At (3, sqrt 3) this constraint and c[2] are both zero while c[1] is 6, so the optimum
       // sits in a corner of the feasible region.
       c[0] = x[0] / s3 - x[1];
       c[1] = x[0] + s3 * x[1];
       c[2] = 6.0 - x[0] - s3 * x[1];
       return -(9.0 - (x[0] - 3.0) * (x[0] - 3.0)) * x[1] * x[1] * x[1] / (27.0 * s3);
     }},
    {"hs21", 2, 1, -99.96,
     [](double* x0, double* lo, double* hi) {
       x0[0] = 2.5;
       x0[1] = 1.0;
       lo[0] = 2.0;
       hi[0] = 50.0;
       lo[1] = -50.0;
       hi[1] = 50.0;
     },
     [](const double* x, double* c) {
       // At the optimum (2, 0) this is 10, so the constraint is slack and the lower bound on x[0]
       // is what holds the solution.
       c[0] = 10.0 * x[0] - x[1] - 10.0;
       return 0.01 * x[0] * x[0] + x[1] * x[1] - 100.0;
     }},
    {"rosen-suzuki", 4, 3, -44.0,
     [](double* x0, double* lo, double* hi) {
       for (int i = 0; i < 4; ++i) {
         x0[i] = 0.0;
         lo[i] = -5.0;
         hi[i] = 5.0;
       }
     },
     [](const double* x, double* c) {
       // The third and fourth variables are d and e because c is the output array. At the optimum
       // (0, 1, 2, -1) the constraints are 0, 1 and 0 and the objective is -44.
       const double a = x[0], b = x[1], d = x[2], e = x[3];
       c[0] = 8.0 - a * a - b * b - d * d - e * e - a + b - d + e;
       c[1] = 10.0 - a * a - 2.0 * b * b - d * d - 2.0 * e * e + a + e;
       c[2] = 5.0 - 2.0 * a * a - b * b - d * d - 2.0 * a + b + e;
       return a * a + b * b + 2.0 * d * d + e * e - 5.0 * a - 5.0 * b - 21.0 * d + 7.0 * e;
     }},
};
constexpr int kConCount = sizeof kCons / sizeof kCons[0];

// m counts all the constraints and meq the equalities among them, which must come first in c:
// entries below meq are to be 0, the others >= 0.
struct Nlp {
  const char* name;
  int n, m, meq;
  double fbest;
  void (*setup)(double* x0, double* lo, double* hi);
  double (*eval)(const double* x, double* c);
};

// Bounds that the problems do not have are wide and inactive.
const Nlp kNlps[] = {
    {"hs35", 3, 1, 0, 1.0 / 9.0,
     [](double* x0, double* lo, double* hi) {
       for (int i = 0; i < 3; ++i) {
         x0[i] = 0.5;
         lo[i] = 0.0;
         hi[i] = 10.0;
       }
     },
     [](const double* x, double* c) {
       // Active at the optimum (4/3, 7/9, 4/9), where the objective is 1/9.
       c[0] = 3.0 - x[0] - x[1] - 2.0 * x[2];
       return 9.0 - 8.0 * x[0] - 6.0 * x[1] - 4.0 * x[2] + 2.0 * x[0] * x[0] + 2.0 * x[1] * x[1] + x[2] * x[2] +
              2.0 * x[0] * x[1] + 2.0 * x[0] * x[2];
     }},
    {"hs39", 4, 2, 2, -1.0,
     [](double* x0, double* lo, double* hi) {
       for (int i = 0; i < 4; ++i) {
         x0[i] = 2.0;
         lo[i] = -10.0;
         hi[i] = 10.0;
       }
     },
     [](const double* x, double* c) {
       // The squares of x[2] and x[3] act as slacks: the two equalities say x[0]^3 <= x[1] <=
       // x[0]^2, which limits x[0] to 1 and gives the optimum -1. The start at 2 violates both,
       // with c = (-10, -2).
       c[0] = x[1] - x[0] * x[0] * x[0] - x[2] * x[2];
       c[1] = x[0] * x[0] - x[1] - x[3] * x[3];
       return -x[0];
     }},
    {"hs71", 4, 2, 1, 17.0140173,
     [](double* x0, double* lo, double* hi) {
       // The start meets the product constraint exactly but gives 52 - 40 = 12 in the equality, so
       // its objective of 16 can lie below fbest.
       const double s[4] = {1.0, 5.0, 5.0, 1.0};
       for (int i = 0; i < 4; ++i) {
         x0[i] = s[i];
         lo[i] = 1.0;
         hi[i] = 5.0;
       }
     },
     [](const double* x, double* c) {
       c[0] = x[0] * x[0] + x[1] * x[1] + x[2] * x[2] + x[3] * x[3] - 40.0;
       c[1] = x[0] * x[1] * x[2] * x[3] - 25.0;
       return x[0] * x[3] * (x[0] + x[1] + x[2]) + x[2];
     }},
    {"hs76", 4, 3, 0, -4.681818181818182,
     [](double* x0, double* lo, double* hi) {
       for (int i = 0; i < 4; ++i) {
         x0[i] = 0.5;
         lo[i] = 0.0;
         hi[i] = 10.0;
       }
     },
     [](const double* x, double* c) {
       // The start is feasible, with constraint values 2.5, 1.5 and 1.
       c[0] = 5.0 - x[0] - 2.0 * x[1] - x[2] - x[3];
       c[1] = 4.0 - 3.0 * x[0] - x[1] - 2.0 * x[2] + x[3];
       c[2] = x[1] + 4.0 * x[2] - 1.5;
       return x[0] * x[0] + 0.5 * x[1] * x[1] + x[2] * x[2] + 0.5 * x[3] * x[3] - x[0] * x[2] + x[2] * x[3] - x[0] -
              3.0 * x[1] + x[2] - x[3];
     }},
    {"rosen-suzuki", 4, 3, 0, -44.0,
     [](double* x0, double* lo, double* hi) {
       // Start and bounds are repeated from the kCons row, while the functions are shared with it;
       // keep these values in step.
       for (int i = 0; i < 4; ++i) {
         x0[i] = 0.0;
         lo[i] = -5.0;
         hi[i] = 5.0;
       }
     },
     [](const double* x, double* c) { return kCons[2].eval(x, c); }},
};
constexpr int kNlpCount = sizeof kNlps / sizeof kNlps[0];

bool ok(int k, int count) { return k >= 0 && k < count; }

}  // namespace

extern "C" {

int cvbb_root_count(void) { return kRootCount; }
// The result points to static text that the caller must not free; an index out of range gives an
// empty string.
const char* cvbb_root_name(int k) { return ok(k, kRootCount) ? kRoots[k].name : ""; }
void cvbb_root_setup(int k, double* a, double* b, double* x0, double* tol) {
  const Root& r = kRoots[k];
  *a = r.a;
  *b = r.b;
  *x0 = r.x0;
  *tol = r.tol;
}
double cvbb_root_eval(int k, double x) { return kRoots[k].f(x); }

int cvbb_sys_count(void) { return kSystemCount; }
const char* cvbb_sys_name(int k) { return ok(k, kSystemCount) ? kSystems[k].name : ""; }
int cvbb_sys_size(int k) { return kSystems[k].n; }
// x0, lo and hi must each have room for cvbb_sys_size(k) values.
void cvbb_sys_setup(int k, double* x0, double* lo, double* hi, double* tol) {
  const System& s = kSystems[k];
  s.start(s.n, x0);
  for (int i = 0; i < s.n; ++i) {
    lo[i] = s.lo;
    hi[i] = s.hi;
  }
  *tol = s.tol;
}
void cvbb_sys_eval(int k, const double* x, double* f) { kSystems[k].eval(kSystems[k].n, x, f); }

int cvbb_box_count(void) { return kBoxCount; }
const char* cvbb_box_name(int k) { return ok(k, kBoxCount) ? kBoxes[k].name : ""; }
int cvbb_box_size(int k) { return kBoxes[k].n; }
// Unlike the systems, the row's own setup writes the bounds, so they may differ by variable.
void cvbb_box_setup(int k, double* x0, double* lo, double* hi, int* npt, double* rhobeg, double* rhoend) {
  const Box& b = kBoxes[k];
  b.setup(b.n, x0, lo, hi);
  *npt = b.npt;
  *rhobeg = b.rhobeg;
  *rhoend = b.rhoend;
}
double cvbb_box_eval(int k, const double* x) { return kBoxes[k].eval(kBoxes[k].n, x); }

// The cvbb_r_ functions repeat the box interface with every argument and result passed by pointer.
void cvbb_r_box_count(int* count) { *count = kBoxCount; }
// An index out of range gives size 0.
void cvbb_r_box_size(const int* k, int* n) { *n = ok(*k, kBoxCount) ? kBoxes[*k].n : 0; }
void cvbb_r_box_setup(const int* k,
                      int* n,
                      char** name,
                      double* x0,
                      double* lo,
                      double* hi,
                      int* npt,
                      double* rhobeg,
                      double* rhoend) {
  // Nothing is written for an index out of range, so the outputs keep what the caller put there.
  if (!ok(*k, kBoxCount)) return;
  *n = kBoxes[*k].n;
  // name[0] must point to at least 64 writable bytes; a longer name would be cut and still
  // terminated.
  std::snprintf(name[0], 64, "%s", kBoxes[*k].name);
  cvbb_box_setup(*k, x0, lo, hi, npt, rhobeg, rhoend);
}
void cvbb_r_box_eval(const int* k, const double* x, double* f) { *f = cvbb_box_eval(*k, x); }

int cvbb_con_count(void) { return kConCount; }
const char* cvbb_con_name(int k) { return ok(k, kConCount) ? kCons[k].name : ""; }
int cvbb_con_size(int k) { return kCons[k].n; }
int cvbb_con_constraints(int k) { return kCons[k].m; }
void cvbb_con_setup(int k, double* x0, double* lo, double* hi, double* fbest) {
  kCons[k].setup(x0, lo, hi);
  *fbest = kCons[k].fbest;
}
// c must hold cvbb_con_constraints(k) values. One call gives the objective and all constraints,
// which is why drivers count it as one pass.
double cvbb_con_eval(int k, const double* x, double* c) { return kCons[k].eval(x, c); }

int cvbb_nlp_count(void) { return kNlpCount; }
const char* cvbb_nlp_name(int k) { return ok(k, kNlpCount) ? kNlps[k].name : ""; }
int cvbb_nlp_size(int k) { return kNlps[k].n; }
int cvbb_nlp_constraints(int k) { return kNlps[k].m; }
int cvbb_nlp_equalities(int k) { return kNlps[k].meq; }
void cvbb_nlp_setup(int k, double* x0, double* lo, double* hi, double* fbest) {
  kNlps[k].setup(x0, lo, hi);
  *fbest = kNlps[k].fbest;
}
// The caller takes the first cvbb_nlp_equalities(k) entries of c as equalities.
double cvbb_nlp_eval(int k, const double* x, double* c) { return kNlps[k].eval(x, c); }

}  // extern "C"

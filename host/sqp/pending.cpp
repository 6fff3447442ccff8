// Placeholders of the SQP step services until their implementation lands:
// every call answers MODE 7 (workspace too small), so that a block that
// reaches the library stops with a message instead of linking to nothing.
#include "cvb/host.h"

extern "C" {

void HSQ_VF02AA(const int64_t*, const int64_t*, const int64_t*, double*, double*, const double*, double*,
                const double*, const int64_t*, const double*, const int64_t*, int64_t* MODE, double*, double*,
                const int64_t*, const double*, const double*, const int64_t*, const int64_t*, double*, double*,
                int64_t*, const int64_t*, const double*, int64_t*, const int64_t*, const double*, int64_t*,
                double*) {
  *MODE = 7;
}

void HSQ_DGOPT1(const int64_t*, const int64_t*, const int64_t*, const int64_t*, const int64_t*, double*,
                const double*, double*, const int64_t*, const double*, const double*, const int64_t*,
                const int64_t*, const int64_t*, double*, const int64_t*, const double*, const double*, int64_t*,
                int64_t* MODE, int64_t*, double*, double*, double*, double*, const int64_t*, const double*,
                int64_t*, double*, const int64_t*, double*, const int64_t*, double*, double*) {
  *MODE = 7;
}

void HSQ_PSLP1(int64_t* MODE, const int64_t*, const int64_t*, const int64_t*, const int64_t*, double*,
               const double*, const double*, double*, double*, const double*, const double*, const int64_t*,
               const int64_t*, const double*, int64_t*, double*, double*, const int64_t*, double*,
               const int64_t*, double*, double*, const int64_t*, const int64_t*, int64_t*, const int64_t*,
               const int64_t*) {
  *MODE = 7;
}

}  // extern "C"

// The kernels behind the convergence loop: one driver per method keeps the
// vectors a host keeps for a block (work vectors, parameters, bounds) and
// makes one kernel call per flowsheet pass.
#ifndef CVB_LOOP_DRIVERS_H
#define CVB_LOOP_DRIVERS_H

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "cvb/converge.hpp"
#include "loop/status_text.h"

namespace cvb::loop {

class Driver {
 public:
  explicit Driver(cvb::KernelFamily family) : family_(family) {}
  virtual ~Driver() = default;
  // One call with IC at the point X just evaluated (F there); X becomes the
  // next point to evaluate. IGO 0 means the kernel gave up.
  virtual void step(std::int64_t IC,
                    std::span<double> X,
                    std::span<const double> F,
                    std::int64_t& IGO,
                    std::int64_t& ISTAT) = 0;
  // The reason, in words, of a stop with this ISTAT (the status table's).
  std::string why_stopped(std::int64_t ISTAT) const;
  // The kernel's parameter vectors as they stand (empty for the methods
  // the runner does itself): what its report writer prints.
  virtual std::vector<double> rparam() const { return {}; }
  virtual std::vector<std::int64_t> iparam() const { return {}; }
  // The method's own iterations where it counts them apart from the
  // passes (Newton: the Newton steps); -1 otherwise.
  virtual std::int64_t iterations() const { return -1; }
  // After a step that put in X the first point of a stage whose points do
  // not depend on each other's values: every point of the stage, in the
  // order the method will ask for them, by its own step rules. Empty
  // otherwise.
  virtual std::vector<std::vector<double>> stage_ahead() const { return {}; }

 protected:
  // The status table says the loop ends on this ISTAT.
  bool ends(std::int64_t ISTAT) const;

 private:
  cvb::KernelFamily family_;
};

// The driver of the block's method; null when the method is not built.
std::unique_ptr<Driver> make_driver(const cvb::Block& b);

std::unique_ptr<Driver> make_wegstein_driver(const cvb::Block& b);
std::unique_ptr<Driver> make_newton_driver(const cvb::Block& b);

}  // namespace cvb::loop

#endif  // CVB_LOOP_DRIVERS_H

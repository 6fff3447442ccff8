#include "runner/cli.h"

#include <cstdio>

namespace cvbrun {

int main(int, char**) {
  std::puts("cvbrun: no cases yet");
  return 0;
}

}  // namespace cvbrun

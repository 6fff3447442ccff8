// The cvbrun command line.
#ifndef CVBRUN_CLI_H
#define CVBRUN_CLI_H

namespace cvbrun {

int main(int argc, char** argv);

}  // namespace cvbrun

#endif  // CVBRUN_CLI_H

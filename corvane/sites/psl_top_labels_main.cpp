// Lists the top labels of a suffix list's rules, one per line, for the build to compile into the
// program: the program then need not read every rule of its built-in snapshot at each start.
#include <fstream>
#include <iostream>
#include <sstream>

#include "corvane/sites/psl_top_labels.hpp"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: psl_top_labels RULES LABELS\n";
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  std::ostringstream rules;
  rules << in.rdbuf();
  if (!in) {
    std::cerr << "psl_top_labels: cannot read " << argv[1] << '\n';
    return 1;
  }
  std::ofstream out(argv[2], std::ios::binary);
  for (const std::string& label : corvane::top_labels_of(rules.str())) out << label << '\n';
  out.close();
  if (!out) {
    std::cerr << "psl_top_labels: cannot write " << argv[2] << '\n';
    return 1;
  }
  return 0;
}

// quill_drvpack: packs the sound driver's description into QUILLDAT.DAT.
//   quill_drvpack DESCRIPTION OUT
#include <fstream>
#include <iostream>
#include <sstream>

#include "drvpack/DriverPack.h"

int main(int argc, char** argv) {
  // Program name plus the two paths; a wrong count exits with 64, the failures handled below with
  // 1.
  if (argc != 3) {
    std::cerr << "usage: quill_drvpack DESCRIPTION OUT\n";
    return 64;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::cerr << argv[1] << ": cannot be read\n";
    return 1;
  }
  std::ostringstream text;
  text << in.rdbuf();
  try {
    // argv[1] goes along so that the parser's errors already name file and line; the handler below
    // prints them unchanged.
    const auto description = quill::tools::parseDriverDescription(text.str(), argv[1]);
    const auto file =
        quill::tools::packDataFile(quill::tools::imageOffsets(), quill::tools::layOutDriverImage(description));
    // Opened only once parsing, layout and packing have succeeded, because opening truncates: a
    // description that is refused leaves an earlier output file as it was.
    std::ofstream out(argv[2], std::ios::binary);
    out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    if (!out) {
      std::cerr << argv[2] << ": cannot be written\n";
      return 1;
    }
  } catch (const std::exception& error) {
    std::cerr << error.what() << "\n";
    return 1;
  }
  return 0;
}

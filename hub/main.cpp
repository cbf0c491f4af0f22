#include "hub/lib/process_entry.h"

int main(int argc, char** argv) { return zuvo::hub::program_main(argc, argv); }

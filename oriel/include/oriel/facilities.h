// The four facilities the program registers, each built by its standard constructor.
#pragma once

#include <memory>

#include "oriel/facility.h"

namespace oriel {

std::unique_ptr<Facility> make_shell_facility();    // "shell"
std::unique_ptr<Facility> make_updater_facility();  // "updater"
std::unique_ptr<Facility> make_dialog_facility();   // "dialog"
std::unique_ptr<Facility> make_process_facility();  // "process"

}  // namespace oriel

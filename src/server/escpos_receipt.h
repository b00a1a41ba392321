#pragma once
// The demo receipt for thermal receipt printers, as ESC/POS bytes, headed
// with the company's name, GSTIN and state and dated `day`.
#include <string>

#include "models/date.h"
#include "models/masters.h"

namespace zelvora {

// 32 columns for 58 mm paper, else 48.
std::string escpos_demo_receipt(const Company& company, bool narrow, Date day);

}  // namespace zelvora

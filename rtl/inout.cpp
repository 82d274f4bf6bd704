#include "rtl/inout.h"

#include "rtl/errors.h"

namespace rtl {

namespace {

// Each thread has its own; the program's file work runs on one thread.
thread_local int pendingCode = 0;

}  // namespace

int InOutRes() { return pendingCode; }

void SetInOutRes(int code) { pendingCode = code; }

int IOResult() {
  int code = pendingCode;
  pendingCode = 0;
  return code;
}

void InOutCheck() {
  int code = IOResult();
  if (code != 0) throw EInOutError(code);
}

}  // namespace rtl

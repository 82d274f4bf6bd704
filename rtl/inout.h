// The pending I/O result code.
//
// A file operation that fails stores its code here, replacing any code
// stored before; a successful one leaves it as it is; no operation looks at
// it before doing its work. A check point turns a pending code into an
// EInOutError and sets it back to 0.
#pragma once

namespace rtl {

int InOutRes();
void SetInOutRes(int code);

// Sets the pending code back to 0 and returns what it was (Pascal's IOResult).
int IOResult();

// Raises EInOutError with the pending code, if there is one, after setting
// the pending code back to 0.
void InOutCheck();

}  // namespace rtl

// Wiring of event handlers. An error that escapes a handler does not leave
// the message loop: it goes to the application's default error display.
#pragma once

#include <QObject>
#include <exception>

#include "vcl/application.h"

namespace vcl {

template <class Handler>
void RunHandler(Handler&& handler) {
  try {
    handler();
  } catch (const std::exception& error) {
    Application->ShowException(error);
  }
}

// Connects `signal` of `sender` to the handler method of a form.
template <class Sender, class Signal, class Form>
void Connect(Sender* sender, Signal signal, Form* form, void (Form::*handler)()) {
  QObject::connect(sender, signal, form,
                   [form, handler] { RunHandler([&] { (form->*handler)(); }); });
}

}  // namespace vcl

// The setup window created as the program creates it: by the application
// object, as its main window, inside a temporary drive C:.
#pragma once

#include <gtest/gtest.h>

#include "src/install/install.h"
#include "support/messages.h"
#include "support/tempdrive.h"
#include "vcl/application.h"

class SetupWindowTest : public testing::Test {
 protected:
  void SetUp() override {
    testsupport::ClearMessages();
    vcl::Application->CreateForm(FrmSetup);
  }
  void TearDown() override {
    delete FrmSetup;
    FrmSetup = nullptr;
  }

  testsupport::TempDrive drive_;
};

// A generator object in a document, made through its registered plug-in as the host makes it.
#pragma once

#include <gtest/gtest.h>

#include "Vantorel.h"
#include "VantorelParams.h"
#include "tracer/build_test_support.h"

class GeneratorInDocument : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(EnsureGeneratorRegistered());
    doc = BaseDocument::Alloc();
    op = BaseObject::Alloc(ID_QPXVANTOREL);
    ASSERT_NE(op, nullptr);
    doc->InsertObject(op, nullptr);
  }
  void TearDown() override {
    UnfreezeMilliSeconds();
    ClearOpenedWebPages();
    BaseDocument::Free(doc);
  }

  QPXVantorel* Generator() const { return op->GetNodeData<QPXVantorel>(); }
  BaseContainer& Data() const { return *op->GetDataInstance(); }

  BaseDocument* doc = nullptr;
  BaseObject* op = nullptr;
};

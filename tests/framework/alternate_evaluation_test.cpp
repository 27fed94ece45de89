// The switch evaluation takes from the dynamic blocks service: looked up
// anew at each use, "off" without a service or with an entry of another
// class under the service's key.
#include "framework/alternate_evaluation.h"

#include "framework/block_parameter.h"
#include "pzbase/registry.h"
#include "pzdb/dyn_blocks_tools.h"

#include <gtest/gtest.h>

namespace {

// A service that answers what it is told and counts the questions.
class FakeService : public PzDynBlocksSvr {
public:
  bool getPropertyInfo(const PzDbDynBlockReferenceProperty&, unsigned&,
                       PzDbBlkParamPropertyDescriptor&) override {
    return false;
  }
  PzSmartPtr<PzDbBlockParameter>
  getPropertyParameter(const PzDbDynBlockReferenceProperty&) override {
    return nullptr;
  }
  void setAlternateEvaluationCallback(AlternateEvaluationCallback) override {}
  bool useAlternateEvaluation() override {
    ++questions;
    return answer;
  }
  bool answer = false;
  int questions = 0;
};

// Puts an object under the service's key for one test and takes back what
// was there.
class ServiceEntry : public ::testing::Test {
protected:
  void SetUp() override {
    m_previous = PzSmartPtr<PzRxObject>(pzrxSysRegistry()->remove(kDynBlocksServiceKey), kPzAttach);
  }
  void TearDown() override {
    pzrxRelease(pzrxSysRegistry()->remove(kDynBlocksServiceKey));
    if (m_previous)
      pzrxRelease(pzrxSysRegistry()->putAt(kDynBlocksServiceKey, m_previous.get()));
  }
  void put(PzRxObject* object) {
    pzrxRelease(pzrxSysRegistry()->putAt(kDynBlocksServiceKey, object));
  }

private:
  PzSmartPtr<PzRxObject> m_previous;
};

class AlternateEvaluation : public ServiceEntry {};

TEST_F(AlternateEvaluation, IsOffWithoutAService) {
  EXPECT_EQ(pzdyn::dynBlocksService(), nullptr);
  EXPECT_FALSE(pzdyn::alternateEvaluationInUse());
}

TEST_F(AlternateEvaluation, AnEntryOfAnotherClassCountsAsNoService) {
  PzSmartPtr<PzRxDictionary> other = pzMakeCounted<PzRxDictionary>();
  put(other.get());
  EXPECT_EQ(pzdyn::dynBlocksService(), nullptr);
  EXPECT_FALSE(pzdyn::alternateEvaluationInUse());
}

TEST_F(AlternateEvaluation, AsksTheRegisteredServiceAtEachUse) {
  PzSmartPtr<FakeService> service = PzRxObjectImpl<FakeService>::createObject();
  put(service.get());
  EXPECT_EQ(pzdyn::dynBlocksService(), service.get());
  EXPECT_FALSE(pzdyn::alternateEvaluationInUse());
  service->answer = true;
  EXPECT_TRUE(pzdyn::alternateEvaluationInUse());
  EXPECT_EQ(service->questions, 2);

  PzSmartPtr<FakeService> replacement = PzRxObjectImpl<FakeService>::createObject();
  put(replacement.get());
  EXPECT_FALSE(pzdyn::alternateEvaluationInUse());
  EXPECT_EQ(service->questions, 2);
  EXPECT_EQ(replacement->questions, 1);
}

} // namespace

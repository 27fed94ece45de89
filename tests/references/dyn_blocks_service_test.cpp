// The dynamic blocks service: its alternate-evaluation switch, watched
// through a callback that counts its calls, on its own and as evaluation
// reaches it while the module is started and after it stopped.
#include "references/dyn_blocks_service.h"

#include "framework/alternate_evaluation.h"
#include "pzbase/module.h"
#include "pzbase/registry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// The callback: counts its calls, notes the service it was handed and
// answers what the test set.
struct CallbackLog {
  int calls = 0;
  PzDynBlocksSvr* service = nullptr;
  bool answer = false;
};
CallbackLog g_log;

bool countingCallback(PzDynBlocksSvr* service) {
  ++g_log.calls;
  g_log.service = service;
  return g_log.answer;
}

class DynBlocksService : public ::testing::Test {
protected:
  void SetUp() override { g_log = CallbackLog(); }
};

TEST_F(DynBlocksService, AlternateEvaluationIsTheCallbacksAnswer) {
  PzSmartPtr<PzDynBlocksSvrImpl> service = PzRxObjectImpl<PzDynBlocksSvrImpl>::createObject();
  EXPECT_FALSE(service->useAlternateEvaluation());

  service->setAlternateEvaluationCallback(&countingCallback);
  g_log.answer = true;
  EXPECT_TRUE(service->useAlternateEvaluation());
  g_log.answer = false;
  EXPECT_FALSE(service->useAlternateEvaluation());
  EXPECT_EQ(g_log.calls, 2);
  EXPECT_EQ(g_log.service, service.get());

  service->setAlternateEvaluationCallback(nullptr);
  g_log.answer = true;
  EXPECT_FALSE(service->useAlternateEvaluation());
  EXPECT_EQ(g_log.calls, 2);
}

std::string modulePath() {
  const char* path = std::getenv("PZ_MODULE_PATH");
  return path ? path : PZ_MODULE_PATH;
}

// The service the started module publishes switches evaluation; once the
// module stopped, evaluation is off and nothing calls the callback.
TEST_F(DynBlocksService, EvaluationAsksThePublishedServiceWhileTheModuleRuns) {
  PzLoadedModule loaded;
  std::string why;
  ASSERT_EQ(pzrxLoadModule(modulePath(), loaded, &why), Pzen::eOk) << why;
  PzDynBlocksSvr* service = pzdyn::dynBlocksService();
  ASSERT_NE(service, nullptr);
  EXPECT_TRUE(service->isKindOf(PzDynBlocksSvrImpl::desc()));
  EXPECT_FALSE(pzdyn::alternateEvaluationInUse());

  service->setAlternateEvaluationCallback(&countingCallback);
  g_log.answer = true;
  EXPECT_TRUE(pzdyn::alternateEvaluationInUse());
  EXPECT_EQ(g_log.calls, 1);
  EXPECT_EQ(g_log.service, service);
  service->setAlternateEvaluationCallback(nullptr);
  EXPECT_FALSE(pzdyn::alternateEvaluationInUse());
  EXPECT_EQ(g_log.calls, 1);

  service->setAlternateEvaluationCallback(&countingCallback);
  loaded.module->stopModule();
  EXPECT_EQ(pzdyn::dynBlocksService(), nullptr);
  EXPECT_FALSE(pzdyn::alternateEvaluationInUse());
  EXPECT_EQ(g_log.calls, 1);
  loaded.module->destroyModule();
  loaded.module = nullptr;
  pzrxUnloadModule(loaded);
}

} // namespace

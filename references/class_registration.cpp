// The module's runtime classes in registration order. Start-up registers
// them parents first; shut-down deletes them in the same order, except that
// the evaluation context and its iterator go before the connectable node.
#include "references/class_registration.h"

#include "actions/array_action.h"
#include "actions/flip_action.h"
#include "actions/lookup_action.h"
#include "actions/move_action.h"
#include "actions/polar_stretch_action.h"
#include "actions/rotate_action.h"
#include "actions/scale_action.h"
#include "actions/stretch_action.h"
#include "framework/eval_context.h"
#include "framework/eval_graph.h"
#include "parameters/alignment_parameter.h"
#include "parameters/base_point_parameter.h"
#include "parameters/constraint_parameters.h"
#include "parameters/flip_parameter.h"
#include "parameters/grip_expression.h"
#include "parameters/grips.h"
#include "parameters/linear_parameter.h"
#include "parameters/lookup_parameter.h"
#include "parameters/point_parameter.h"
#include "parameters/polar_parameter.h"
#include "parameters/properties_table.h"
#include "parameters/rotation_parameter.h"
#include "parameters/user_parameter.h"
#include "parameters/visibility_parameter.h"
#include "parameters/xy_parameter.h"
#include "references/representation_data.h"

#include <iterator>

namespace {

// Drives registration, deletion, counting and lookup from one table, so that all four agree on
// which classes exist and in what order. Each row holds pointers to three static functions of a
// class, and the loops call through them without knowing the class. Registration runs down the
// table from the top. Deletion takes the first rows from a separate position list and then
// continues down the table, so an edit to the top rows has to keep both arrays in step.
struct ClassEntry {
  void (*rxInit)();
  void (*rxUninit)();
  // Kept as a function to call, not as a stored class record, because the table exists before
  // registerModuleClasses has run.
  PzRxClass* (*desc)();
};

// Builds the row for T from its static members. A T that lacks its own declaration of one of them
// would still compile if a base has it, and the row would then act on the base class.
template <class T> constexpr ClassEntry entry() {
  return {&T::rxInit, &T::rxUninit, &T::desc};
}

// Row order is a contract: a new class goes below its parent, and an insertion shifts the index of
// every later row in moduleClassAt. The trailing numbers count from 1, indexes from 0, so the row
// marked 6 is index 5.
const ClassEntry kClasses[] = {
    entry<PzDbEvalGraph>(),                          // 1
    entry<PzDbEvalExpr>(),                           // 2
    entry<PzDbEvalConnectable>(),                    // 3
    entry<PzDbEvalContext>(),                        // 4
    entry<PzDbEvalContextIterator>(),                // 5
    entry<PzDbBlockElement>(),                       // 6
    entry<PzDbBlockParameter>(),                     // 7
    entry<PzDbBlock1PtParameter>(),                  // 8
    entry<PzDbBlockPointParameter>(),                // 9
    entry<PzDbBlockGrip>(),                          // 10
    entry<PzDbBlockXYGrip>(),                        // 11
    entry<PzDbBlockGripExpr>(),                      // 12
    entry<PzDbBlockAction>(),                        // 13
    entry<PzDbBlockMoveAction>(),                    // 14
    entry<PzDbBlockLinearGrip>(),                    // 15
    entry<PzDbBlockStretchAction>(),                 // 16
    entry<PzDbBlock2PtParameter>(),                  // 17
    entry<PzDbBlockLinearParameter>(),               // 18
    entry<PzDbBlockPolarParameter>(),                // 19
    entry<PzDbBlockPolarGrip>(),                     // 20
    entry<PzDbBlockActionWithBasePt>(),              // 21
    entry<PzDbBlockScaleAction>(),                   // 22
    entry<PzDbBlockRotationParameter>(),             // 23
    entry<PzDbBlockRotationGrip>(),                  // 24
    entry<PzDbBlockRotateAction>(),                  // 25
    entry<PzDbBlockFlipParameter>(),                 // 26
    entry<PzDbBlockFlipGrip>(),                      // 27
    entry<PzDbBlockFlipAction>(),                    // 28
    entry<PzDbBlockXYParameter>(),                   // 29
    entry<PzDbBlockArrayAction>(),                   // 30
    entry<PzDbBlockLookUpParameter>(),               // 31
    entry<PzDbBlockLookupGrip>(),                    // 32
    entry<PzDbBlockLookupAction>(),                  // 33
    entry<PzDbBlockAlignmentParameter>(),            // 34
    entry<PzDbBlockAlignmentGrip>(),                 // 35
    entry<PzDbBlockBasepointParameter>(),            // 36
    entry<PzDbBlockVisibilityParameter>(),           // 37
    entry<PzDbBlockVisibilityGrip>(),                // 38
    entry<PzDbBlockPolarStretchAction>(),            // 39
    entry<PzDbBlockRepresentationData>(),            // 40
    entry<PzDbDynamicBlockPurgePreventer>(),         // 41
    entry<PzDbBlockConstraintParameter>(),           // 42
    entry<PzDbBlockLinearConstraintParameter>(),     // 43
    entry<PzDbBlockHorizontalConstraintParameter>(), // 44
    entry<PzDbBlockVerticalConstraintParameter>(),   // 45
    entry<PzDbBlockAlignedConstraintParameter>(),    // 46
    entry<PzDbBlockAngularConstraintParameter>(),    // 47
    entry<PzDbBlockDiametricConstraintParameter>(),  // 48
    entry<PzDbBlockRadialConstraintParameter>(),     // 49
    entry<PzDbDynamicBlockProxyNode>(),              // 50
    entry<PzDbBlockUserParameter>(),                 // 51
    entry<PzDbBlockPropertiesTable>(),               // 52
    entry<PzDbBlockPropertiesTableGrip>(),           // 53
};

// Positions in kClasses of the first five rows, in deletion order.
constexpr int kFirstDeletions[] = {0, 1, 3, 4, 2};

} // namespace

namespace pzdyn {

void registerModuleClasses() {
  for (const ClassEntry& cls : kClasses)
    cls.rxInit();
}

void deleteModuleClasses() {
  // Positions 0, 1, 3, 4, 2 are the rows marked 1, 2, 4, 5, 3, so the connectable node goes last
  // of these.
  for (int index : kFirstDeletions)
    kClasses[index].rxUninit();
  // Resumes at index 5, the length of the position list. This deletes each class exactly once only
  // while that list holds every position from 0 to 4 once.
  for (std::size_t i = std::size(kFirstDeletions); i < std::size(kClasses); ++i)
    kClasses[i].rxUninit();
}

// Derived from the table, so a new row needs no second edit here.
int moduleClassCount() {
  return static_cast<int>(std::size(kClasses));
}

// With 53 rows, 0 and 52 are the outermost valid indexes; -1 and 53 give null.
PzRxClass* moduleClassAt(int index) {
  if (index < 0 || index >= moduleClassCount())
    return nullptr;
  return kClasses[index].desc();
}

} // namespace pzdyn

#include "gameplay/tutorial_mgr.h"

#include "engine/prefab.h"

namespace qd {

bool TutorialMgr::IsShouldShowTutorial(int) const { return false; }
bool TutorialMgr::IsTutorialRunning() const { return false; }
void TutorialMgr::BeforeCheckTutorial(int) {}
void TutorialMgr::FinishTutorial(int) {}
void TutorialMgr::DelayShowTutorial(int) {}
const GuideRuntimeData* TutorialMgr::GetItemTypeByLevel(int) const { return nullptr; }

}  // namespace qd

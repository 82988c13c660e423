// Object pools: reusable copies of effect and flying-coin templates, keyed by the template's name.
// ObjPoolManager keeps one ObjectPool per template under the holder node "[ObjPools]"; game code
// reaches them through PoolHelper. Copies are never destroyed by the pools; a copy that is not
// pushed back stays in use.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "context/context.h"

namespace qd {

// Copies of one template. Idle copies are inactive and lie under the pool's holder node.
class ObjectPool {
public:
    // increaseCount is how many copies an empty pool makes when asked for one (below 1 becomes 0:
    // never grow); maxCount bounds idle + in use (0: no bound).
    ObjectPool(std::shared_ptr<Node> tmpl, Node* idleParent, int increaseCount = 1, int maxCount = 0);

    // An active copy, still under the holder: the first idle one, made first when none is idle.
    // Null when the pool may not grow.
    Node* Pop();
    // Takes back a copy this pool handed out: inactive and under the holder again. False, and the
    // node left untouched, for anything else (a copy already pushed back, a stranger).
    bool Push(Node* copy);
    // Makes up to `count` idle copies, as far as the bound allows.
    void Grow(int count);

    // Idle + in use (copies destroyed by others no longer count).
    int Count() const;
    int IdleCount() const;
    int UsingCount() const;

    std::shared_ptr<Node> m_Template;
    int m_IncreaseCount;
    int m_MaxCount;
    NodeRef m_IdleParent;
    std::vector<NodeRef> m_IdleList;
    std::vector<NodeRef> m_UsingList;

private:
    void Prune();
};

class ObjPoolManager : public SceneSingleton<ObjPoolManager> {
public:
    static constexpr const char* kName = "ObjPoolManager";
    static constexpr std::string_view kCloneSuffix = "(Clone)";

    // Makes the template's pool with `count` idle copies, unless a pool of that name exists.
    void PreLoad(std::string_view path, int count);
    // An active copy of the template at the path (its pool made on first use), or null.
    Node* Pop(std::string_view path);
    // Hands a copy back to the pool named like it without its "(Clone)" suffix.
    bool Push(Node* copy);

    // The pool of a template name, or null.
    ObjectPool* FindPool(std::string_view templateName) const;
    // The top-level holder "[ObjPools]", found or made.
    Node* Holder();

    std::map<std::string, std::unique_ptr<ObjectPool>, std::less<>> m_PoolDic;

private:
    // The template's pool, made with `count` copies when missing; null, with a debug line, when
    // there is no template at the path.
    ObjectPool* PoolFor(std::string_view path, int count);
    NodeRef m_Holder;
};

// The static face of the pools.
struct PoolHelper {
    static void PreLoad(std::string_view path, int count);
    static Node* Pop(std::string_view path);
    // False when there is no pool manager, for a null copy, or when no pool handed it out.
    static bool Push(Node* copy);
};

}  // namespace qd

// Object pools: copies made, lent out and taken back.
#include "framework/resources/obj_pool.h"

#include <algorithm>

#include "engine/log.h"
#include "framework/resources/resource_manager.h"

namespace qd {

// ---- ObjectPool

ObjectPool::ObjectPool(std::shared_ptr<Node> tmpl, Node* idleParent, int increaseCount, int maxCount)
    : m_Template(std::move(tmpl)),
      m_IncreaseCount(std::max(increaseCount, 0)),
      m_MaxCount(std::max(maxCount, 0)),
      m_IdleParent(idleParent) {}

// References to destroyed nodes test false. Dropping them guarantees that the front of the idle
// list is a live node when Pop takes it.
void ObjectPool::Prune() {
    std::erase_if(m_IdleList, [](const NodeRef& r) { return !r; });
    std::erase_if(m_UsingList, [](const NodeRef& r) { return !r; });
}

int ObjectPool::Count() const { return IdleCount() + UsingCount(); }

// Skips dead references itself, so the count is right without a Prune beforehand.
int ObjectPool::IdleCount() const {
    return static_cast<int>(
        std::count_if(m_IdleList.begin(), m_IdleList.end(), [](auto& r) { return bool(r); }));
}

int ObjectPool::UsingCount() const {
    return static_cast<int>(
        std::count_if(m_UsingList.begin(), m_UsingList.end(), [](auto& r) { return bool(r); }));
}

void ObjectPool::Grow(int count) {
    Prune();
    // With a bound of 5 and 3 live copies, Grow(4) makes 2. At or above the bound the count is
    // zero or negative and the loop doesn't run.
    if (m_MaxCount > 0) count = std::min(count, m_MaxCount - Count());
    for (int i = 0; i < count; ++i) {
        Node* copy = Engine::Current().Instantiate(*m_Template, m_IdleParent.get());
        copy->SetActive(false);
        m_IdleList.emplace_back(copy);
    }
}

Node* ObjectPool::Pop() {
    Prune();
    // Growth may add nothing, when the increase is 0 or the bound is reached, hence the second
    // test.
    if (m_IdleList.empty()) Grow(m_IncreaseCount);
    if (m_IdleList.empty()) return nullptr;
    Node* copy = m_IdleList.front().get();
    m_IdleList.erase(m_IdleList.begin());
    m_UsingList.emplace_back(copy);
    copy->SetActive(true);
    return copy;
}

bool ObjectPool::Push(Node* copy) {
    auto it = std::find_if(m_UsingList.begin(), m_UsingList.end(),
                           [&](const NodeRef& r) { return r.get() == copy; });
    // A destroyed entry also yields null from get(), so a null copy could match one; the explicit
    // test rules that out.
    if (!copy || it == m_UsingList.end()) return false;
    m_UsingList.erase(it);
    copy->SetActive(false);
    // The borrower may have moved the copy elsewhere in the tree.
    if (Node* holder = m_IdleParent.get(); holder && copy->parent() != holder) copy->SetParent(holder);
    m_IdleList.emplace_back(copy);
    return true;
}

// ---- ObjPoolManager

Node* ObjPoolManager::Holder() {
    // The reference turns null once the holder is destroyed, and the next call then finds or makes
    // another.
    if (Node* h = m_Holder.get()) return h;
    Scene& scene = Engine::Current().scene;
    Node* h = scene.Find("[ObjPools]");
    if (!h) h = scene.CreateNode("[ObjPools]");
    m_Holder = NodeRef(h);
    return h;
}

ObjectPool* ObjPoolManager::FindPool(std::string_view templateName) const {
    auto it = m_PoolDic.find(templateName);
    return it == m_PoolDic.end() ? nullptr : it->second.get();
}

// The template is loaded before the lookup because pools are keyed by its name, not by its path.
// Paths ending in the same file name, such as "fx/coin" and "ui/coin", therefore share the pool
// made first. count matters only when the pool is created.
ObjectPool* ObjPoolManager::PoolFor(std::string_view path, int count) {
    auto tmpl = ResourceManager::Instance().LoadShared<Node>(path);
    if (!tmpl) {
        log::Debug("ObjPoolManager: the template \"{}\" is missing; no pool made", path);
        return nullptr;
    }
    if (ObjectPool* pool = FindPool(tmpl->name)) return pool;
    Node* holder = Holder()->AddChild("pool_" + tmpl->name);
    // Uses the default limits: one new copy whenever the pool is empty, and no upper bound.
    auto pool = std::make_unique<ObjectPool>(tmpl, holder);
    pool->Grow(count);
    return m_PoolDic.emplace(tmpl->name, std::move(pool)).first->second.get();
}

void ObjPoolManager::PreLoad(std::string_view path, int count) { PoolFor(path, count); }

Node* ObjPoolManager::Pop(std::string_view path) {
    // A new pool starts empty here, and its own Pop then makes the first copy.
    ObjectPool* pool = PoolFor(path, 0);
    return pool ? pool->Pop() : nullptr;
}

bool ObjPoolManager::Push(Node* copy) {
    if (!copy) return false;
    std::string_view name = copy->name;
    // "coin(Clone)" leads to the pool "coin", so a copy renamed while in use can't find its way
    // back. A matching name isn't enough: the pool still checks that it lent this node.
    if (name.ends_with(kCloneSuffix)) name.remove_suffix(kCloneSuffix.size());
    ObjectPool* pool = FindPool(name);
    return pool && pool->Push(copy);
}

// ---- PoolHelper

void PoolHelper::PreLoad(std::string_view path, int count) {
    ObjPoolManager::Instance().PreLoad(path, count);
}

Node* PoolHelper::Pop(std::string_view path) { return ObjPoolManager::Instance().Pop(path); }

bool PoolHelper::Push(Node* copy) {
    // Returning a copy doesn't create a manager, unlike PreLoad and Pop, which go through
    // Instance().
    ObjPoolManager* manager = ObjPoolManager::InstanceNotAutoCreate();
    return manager && manager->Push(copy);
}

}  // namespace qd

// A component whose pictures follow the board skin.
#pragma once

namespace qd {

class ISkin {
public:
    virtual ~ISkin() = default;
    virtual void ChangeSkin(int skinID) = 0;
};

}  // namespace qd

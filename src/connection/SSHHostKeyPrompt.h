#pragma once
// The question asked when an SSH server shows a host key that the known-hosts
// file does not hold yet. The window implements it with an OK/Cancel box; a
// command-line run has nobody to ask and gives the tunnel no prompt at all.
#include <string>

namespace tarnwick {

class TSSHHostKeyPrompt {
public:
    virtual ~TSSHHostKeyPrompt() = default;
    // Shows `question` (several lines, "\r\n" between them) and returns true
    // when the user accepts the key. Called on the thread that calls
    // TSSHConnection::Connect.
    virtual bool ConfirmHostKey(const std::string& question) = 0;
};

} // namespace tarnwick

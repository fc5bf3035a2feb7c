#pragma once
// Checks the host key of a connected SSH session against the known-hosts file
// named in its options. An unknown key is accepted only by the prompt (and then
// recorded); without a prompt, and for a changed key, the check fails with a
// message naming the server and the key's fingerprint.
#include <libssh/libssh.h>

#include <string>

namespace tarnwick {

class TSSHHostKeyPrompt;

void CheckSSHHostKey(ssh_session session, const std::string& hostLabel, const std::string& knownHostsFile,
                     TSSHHostKeyPrompt* prompt);

} // namespace tarnwick

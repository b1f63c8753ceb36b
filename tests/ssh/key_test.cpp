#include "ssh/key.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "common/expect_error.h"
#include "base/automation_error.h"
#include "ssh/handles.h"
#include "ssh/support/test_keys.h"

namespace comvorlix {
namespace {

using testing_support::GeneratedKey;
using testing_support::GenerateKeyFile;
using testing::TempDir;

// Most key errors are plain failures; the status comes last here.
void ExpectError(const std::function<void()>& call, const std::string& description, Status status = Status::kFail) {
  testing::ExpectAutomationError(call, status, description);
}

// The exported text must give back the very key that was generated.
void ExpectSameKey(const std::string& exported, ssh_key original) {
  const std::string& text = exported;
  ssh_internal::UniqueKey back = ssh_internal::ImportPrivateKeyPem(text);
  ASSERT_TRUE(back) << "the exported text is no key";
  EXPECT_EQ(ssh_key_cmp(back.get(), original, SSH_KEY_CMP_PRIVATE), 0);
  EXPECT_EQ(text.find("ENCRYPTED"), std::string::npos);
}

class SshKeyTest : public ::testing::Test {
 protected:
  TempDir dir_;
};

TEST_F(SshKeyTest, LoadsAnEd25519KeyInOpenSshFormat) {
  GeneratedKey g = GenerateKeyFile(dir_, "ed25519", SSH_KEYTYPE_ED25519, 0, std::nullopt);
  std::ifstream file(g.path);
  std::string first_line;
  std::getline(file, first_line);
  ASSERT_EQ(first_line, "-----BEGIN OPENSSH PRIVATE KEY-----");

  SshKey key;
  key.Load(g.path, std::nullopt);
  // The type code only tells RSA from DSA: an Ed25519 key serves for both.
  ExpectSameKey(key.PrivateKey(SshKeyType::kRsa), g.key.get());
  ExpectSameKey(key.PrivateKey(SshKeyType::kDsa), g.key.get());
}

TEST_F(SshKeyTest, LoadsAnRsaKeyInPemFormat) {
  GeneratedKey g = GenerateKeyFile(dir_, "rsa", SSH_KEYTYPE_RSA, 2048, std::nullopt);
  SshKey key;
  key.Load(g.path, std::nullopt);
  ExpectSameKey(key.PrivateKey(SshKeyType::kRsa), g.key.get());
}

TEST_F(SshKeyTest, LoadsAnEcdsaKeyWhateverTheTypeCode) {
  GeneratedKey g = GenerateKeyFile(dir_, "ecdsa", SSH_KEYTYPE_ECDSA_P256, 256, std::nullopt);
  SshKey key;
  key.Load(g.path, std::nullopt);
  ExpectSameKey(key.PrivateKey(SshKeyType::kRsa), g.key.get());
  ExpectSameKey(key.PrivateKey(SshKeyType::kDsa), g.key.get());
}

TEST_F(SshKeyTest, LoadsKeysProtectedByAPassPhrase) {
  GeneratedKey rsa = GenerateKeyFile(dir_, "rsa", SSH_KEYTYPE_RSA, 2048, std::string("open sesame"));
  GeneratedKey ed = GenerateKeyFile(dir_, "ed", SSH_KEYTYPE_ED25519, 0, std::string("open sesame"));
  SshKey key;
  key.Load(rsa.path, std::string("open sesame"));
  ExpectSameKey(key.PrivateKey(SshKeyType::kRsa), rsa.key.get());
  key.Load(ed.path, std::string("open sesame"));
  ExpectSameKey(key.PrivateKey(SshKeyType::kRsa), ed.key.get());
}

TEST_F(SshKeyTest, APassPhraseForAKeyWithoutOneIsIgnored) {
  GeneratedKey g = GenerateKeyFile(dir_, "ed", SSH_KEYTYPE_ED25519, 0, std::nullopt);
  SshKey key;
  key.Load(g.path, std::string("the login password"));
  ExpectSameKey(key.PrivateKey(SshKeyType::kRsa), g.key.get());
}

TEST_F(SshKeyTest, AWrongPassPhraseIsReportedWithoutTheSecret) {
  GeneratedKey rsa = GenerateKeyFile(dir_, "rsa", SSH_KEYTYPE_RSA, 2048, std::string("right one"));
  GeneratedKey ed = GenerateKeyFile(dir_, "ed", SSH_KEYTYPE_ED25519, 0, std::string("right one"));
  SshKey key;
  ExpectError([&] { key.Load(rsa.path, std::string("wrong one")); },
              "the pass phrase for the key file " + rsa.path + " is wrong");
  ExpectError([&] { key.Load(ed.path, std::string("wrong one")); },
              "the pass phrase for the key file " + ed.path + " is wrong");
  ExpectError([&] { key.PrivateKey(SshKeyType::kRsa); }, "no key file has been loaded");
}

TEST_F(SshKeyTest, AMissingPassPhraseIsReported) {
  GeneratedKey rsa = GenerateKeyFile(dir_, "rsa", SSH_KEYTYPE_RSA, 2048, std::string("right one"));
  SshKey key;
  ExpectError([&] { key.Load(rsa.path, std::nullopt); },
              "the key file " + rsa.path + " is protected by a pass phrase and none was given");
}

TEST_F(SshKeyTest, UnreadableFilesAndNonKeysAreReported) {
  SshKey key;
  std::string missing = dir_.Path("no-such-key");
  ExpectError([&] { key.Load(missing, std::nullopt); },
              "cannot read the key file " + missing + ": No such file or directory");
  ExpectError([&] { key.Load(dir_.path(), std::nullopt); },
              "cannot read the key file " + dir_.path() + ": it is not a regular file (a folder)");
  std::string huge = dir_.Path("huge");
  std::ofstream(huge) << std::string(64 * 1024 + 1, 'A');
  ExpectError([&] { key.Load(huge, std::nullopt); },
              "cannot read the key file " + huge + ": it is larger than 65536 bytes");
  std::string text = dir_.Path("not-a-key");
  std::ofstream(text) << "this is no key\n";
  ExpectError([&] { key.Load(text, std::nullopt); },
              "the key file " + text + " holds no private key that can be read");
  ExpectError([&] { key.Load(text, std::string("pass")); },
              "the key file " + text + " holds no private key that can be read");
}

TEST_F(SshKeyTest, AFailedLoadForgetsTheKeyLoadedBefore) {
  GeneratedKey g = GenerateKeyFile(dir_, "ed", SSH_KEYTYPE_ED25519, 0, std::nullopt);
  SshKey key;
  key.Load(g.path, std::nullopt);
  EXPECT_THROW(key.Load(dir_.Path("missing"), std::nullopt), AutomationError);
  ExpectError([&] { key.PrivateKey(SshKeyType::kRsa); }, "no key file has been loaded");
}

TEST_F(SshKeyTest, AnRsaKeyAskedForAsDsaIsRefused) {
  GeneratedKey g = GenerateKeyFile(dir_, "rsa", SSH_KEYTYPE_RSA, 2048, std::nullopt);
  SshKey key;
  key.Load(g.path, std::nullopt);
  ExpectError([&] { key.PrivateKey(SshKeyType::kDsa); }, "the key in " + g.path + " is an RSA key, not a DSA key");
}

TEST_F(SshKeyTest, ADsaKeyAskedForAsRsaIsRefused) {
  GeneratedKey g = GenerateKeyFile(dir_, "dsa", SSH_KEYTYPE_DSS, 1024, std::nullopt);
  if (!g.key) GTEST_SKIP() << "this build of the SSH library has no DSA";
  SshKey key;
  key.Load(g.path, std::nullopt);
  ExpectSameKey(key.PrivateKey(SshKeyType::kDsa), g.key.get());
  ExpectError([&] { key.PrivateKey(SshKeyType::kRsa); }, "the key in " + g.path + " is a DSA key, not an RSA key");
}

}  // namespace
}  // namespace comvorlix

// The sample store on the database alone: naming and kinds on add, the failures that
// write nothing, which registered share is the storage, set's kind check, del and get,
// clone, import and export, and a listing that goes on past a template it cannot read.
#include "SampleStoreTest.h"
#include "kxb/KXBSchema.h"
#include "kxb/KXBVocCacheLocal.h"
#include "schema/mirror/Environment.h"
#include "sqbind/ASDeleter.h"
#include "sqbind/ASGuid.h"

namespace KXB::sample_test {
namespace {

// Drives the store's operations with samples built in memory and then reads the database back, so
// a test checks what was written as well as what was returned. Samples go in through store, add or
// importSample, and come back through stored, storedNames and objectType, where 10 is a template,
// 3 a machine and 1 the tests' node objects. Refusals are checked by their -1, mostly with the
// error text, and often by showing that the stored rows didn't change. States the manager's own
// calls don't produce are made by writing rows directly.
TEST_F(SampleStoreTest, AddNamesEverySampleUniquelyIgnoringCase) {
  const KXBEnvSample first = containerSample(""), second = vmSample(""), base = containerSample("Base"),
                     other = vmSample("BASE"), third = containerSample("base");
  KXBGUID untouched;
  ASSERT_EQ(samples.add(first, &untouched, false), 0) << getErrorMessage();
  EXPECT_FALSE(untouched.isValid());  // add never writes the id argument
  store({second, base, other, third});
  // The order of adding decides the numbers: "Base" comes first and keeps its name, "BASE" then
  // becomes "BASE_2" and "base" becomes "base_3". The spelling asked for is kept; only the
  // comparison ignores case.
  EXPECT_EQ(storedNames(), (std::vector<std::string>{"Anonymous_template", "Anonymous_template_2", "BASE_2", "Base",
                                                      "base_3"}));
  EXPECT_EQ(objectType(first.guid), 10);
  EXPECT_EQ(objectType(second.guid), 10);
  EXPECT_EQ(samples.getUniqueName("Fresh"), "Fresh");
  EXPECT_EQ(samples.getUniqueName("anonymous_TEMPLATE"), "anonymous_TEMPLATE_3");
}

TEST_F(SampleStoreTest, AReservedNameIsTakenForEveryTemplateButItsOwnUntilItEnds) {
  const KXBEnvSample own = containerSample("Web"), stranger = containerSample("web");
  // Lives outside the block below, so a reservation moved into it outlasts the ones made there.
  KXBSampleMLocal::NameReservation kept;
  {
    const KXBSampleMLocal::NameReservation held = samples.reserveUniqueName("web", own.guid);
    const KXBSampleMLocal::NameReservation next = samples.reserveUniqueName("WEB", KXBGUID(7, 7));
    KXBSampleMLocal::NameReservation spare = samples.reserveUniqueName("spare", KXBGUID(7, 8));
    EXPECT_EQ(held.name(), "web");
    EXPECT_EQ(next.name(), "WEB_2");
    // "web" and "WEB_2" are both reserved by now, neither for this caller, so the first free
    // number is 3.
    EXPECT_EQ(samples.getUniqueName("Web"), "Web_3");
    // An add passes by the names held for others and takes the one held for its template.
    store({stranger, own});
    // The stranger is stored first, while "web" is only reserved, so it's the reservation that
    // pushes it to "web_3". The reservation carries own's id, so own still gets "Web".
    EXPECT_EQ(storedNames(), (std::vector<std::string>{"Web", "web_3"}));
    kept = std::move(spare);
  }
  // The block's end released "web" and "WEB_2". The stored names are "Web" and "web_3", so number
  // 2 is free again.
  EXPECT_EQ(samples.getUniqueName("WEB_2"), "WEB_2");
  EXPECT_EQ(samples.getUniqueName("Spare"), "Spare_2") << "a moved reservation still holds its name";
  // Assigning an empty reservation releases the name that was held.
  kept = KXBSampleMLocal::NameReservation();
  EXPECT_EQ(samples.getUniqueName("Spare"), "Spare");
}

TEST_F(SampleStoreTest, ContainerSamplesGetTheNodesQoSDefaultsAndTheirOSTemplate) {
  // Two platforms with differently named parameters show which node the defaults are taken from: a
  // container sample must get linux_qos and never windows_qos.
  const KXBEID linuxNode(0x90, 1), windowsNode(0x90, 2);
  const auto vocabulary = [](const char* platform, const char* qos) {
    return std::string("<vocabulary><parameter id=\"hardware_node_info\"><platform>") + platform +
           "</platform><architecture>x86_64</architecture></parameter><category id=\"qos\"><parameter id=\"" + qos +
           "\"><basic>:1</basic></parameter></category></vocabulary>";
  };
  ASSERT_EQ(vocCacheLocal()->setNodeVocabulary(linuxNode, vocabulary("Linux", "linux_qos")), 0);
  ASSERT_EQ(vocCacheLocal()->setNodeVocabulary(windowsNode, vocabulary("Windows", "windows_qos")), 0);

  KXBEnvSample bare = containerSample("bare"), own = containerSample("own");
  auto ct = std::static_pointer_cast<KXG::KXGEnvConfig>(bare.config);
  ct->setQoSes(KXBVEnvConfig::QoSSet());  // none given: the defaults come
  ct->setOsTemplate(KXG::KXGTemplate("centos", "7"));
  std::static_pointer_cast<KXG::KXGEnvConfig>(own.config)->setQoSes(std::set<KXBQoS>{KXBQoS("mine")});
  store({bare, own});
  // Both vocabularies are gone before anything is read back, so linux_qos below must have been
  // written by the add and not looked up while reading.
  vocCacheLocal()->removeNodeVocabulary(linuxNode);
  vocCacheLocal()->removeNodeVocabulary(windowsNode);

  const auto qosNames = [&](const KXBGUID& id) {
    KXBVEnvConfig::QoSSet qoses;
    KXBVEnvConfig(*stored({id}).at(0).config).getQoSes(qoses);
    std::set<std::string> names;
    for (const KXBQoS& q : qoses.get()) names.insert(q.name);
    return names;
  };
  EXPECT_EQ(qosNames(bare.guid), std::set<std::string>{"linux_qos"});
  EXPECT_EQ(qosNames(own.guid), std::set<std::string>{"mine"});
  KXBOS os;
  stored({bare.guid}).at(0).config->getOS(os);
  // No OS was set on this sample: its name and third part come from the OS template's "centos" and
  // "7".
  EXPECT_EQ(os.name.get(), "centos");
  EXPECT_EQ(os.third.get(), "7");
}

TEST_F(SampleStoreTest, RefusedAddsWriteNothing) {
  KXBGUID unused, node;
  node.generate();
  addObject(node, 1, "node-1");
  auto unknown = std::make_shared<KXBVEnvConfig>();
  unknown->setType(KXBEnvTypeName(std::string("other")));
  KXBEnvSample takeover = vmSample("Takeover");
  takeover.guid = node;

  struct Case {
    const char* what;
    KXBEnvSample sample;
    bool storeOnShare;
    const char* text;
  };
  // No storage is configured in this test, yet the row with the backslash expects the complaint
  // about its name, so the name has to be checked before the storage is looked up.
  const Case cases[] = {
      {"unknown kind", KXBEnvSample(KXBGUID(1, 2), unknown), false, "Unknown template type"},
      {"no configuration", KXBEnvSample(KXBGUID(1, 3), nullptr), false, "Unknown template type"},
      {"machine without storage", vmSample("Web"), true, "Library Template Storage is not configured"},
      {"name that can't be a folder", vmSample("a\\b"), true, "can't name a template"},
      {"id of another object", takeover, false, "belongs to another object"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(samples.add(c.sample, &unused, c.storeOnShare), -1) << c.what;
    EXPECT_NE(std::string(getErrorMessage()).find(c.text), std::string::npos) << c.what << ": " << getErrorMessage();
  }
  EXPECT_TRUE(stored().empty());
  // The refused takeover used this object's id; its type must still be 1 and not have turned into
  // 10.
  EXPECT_EQ(objectType(node), 1);
  // A container sample never goes to the storage, so it needs none.
  EXPECT_EQ(samples.add(containerSample("ct"), &unused, true), 0) << getErrorMessage();
}

TEST_F(SampleStoreTest, TheStorageIsTheFirstShareFlaggedForTemplatesAndWritableWhenOnline) {
  // Preset values make it visible whether a failed lookup writes to its outputs.
  std::string path = "kept", user = "kept", password = "kept";
  bool writable = true;
  const auto settings = [&] { return KXBSampleMLocal::getDefaultShareSettings(path, user, password, writable); };
  EXPECT_EQ(settings(), -1);
  EXPECT_STREQ(getErrorMessage(), "Library Template Storage is not configured");
  {
    // A share of images only is no storage.
    KXBDiskImageLibraryLocal library{KXBAccessProviderSP()};
    KXBFileShare images;
    images.name = std::string("images");
    images.path = std::string("\\\\nas\\images");
    images.flags = 0x1;
    KXBGUID id;
    ASSERT_EQ(library.addFileShare(&id, images, false), 0) << getErrorMessage();
  }
  EXPECT_EQ(settings(), -1);
  EXPECT_EQ(path + user + password, "keptkeptkept");  // a failed lookup leaves the outputs
  EXPECT_TRUE(writable);

  // Two storages, as a database from before the rule of one storage may hold them: the
  // second one is registered as a plain share and marked as that rule's migration marks it.
  const auto setRow = [](const char* assignments, const KXBGUID& share) {
    KXBRdbmsTran tran;
    const ASGuid id(guidToRDBMSGuid(share));
    tran->Execute(std::string("UPDATE FileShare SET ") + assignments + " WHERE id = ?", {id});
    tran.commit();
  };
  const KXBGUID b = addStorage("\\\\nas\\b", "user-b", "pw-b", FileShareNotWritable);
  // b has no flags while a is being registered and gets them back afterwards, which leaves two
  // rows marked as storages.
  setRow("flags = 0", b);
  const KXBGUID a = addStorage("\\\\nas\\a", "user-a", "pw-a");
  setRow("flags = 8, storage_twice = 1", b);
  // The ids aren't known beforehand, so the expectations are worked out from their order. If b has
  // the smaller id, the lookup must give user-b and pw-b, and writable is false because b was
  // registered as not writable.
  const bool aFirst = a < b;  // the smallest id is the storage, whatever the order of registration
  ASSERT_EQ(settings(), 0) << getErrorMessage();
  EXPECT_EQ(path, aFirst ? "\\\\nas\\a" : "\\\\nas\\b");
  EXPECT_EQ(user, aFirst ? "user-a" : "user-b");
  EXPECT_EQ(password, aFirst ? "pw-a" : "pw-b");
  EXPECT_EQ(writable, aFirst);
  // Writable follows the chosen share's status.
  KXBDiskImageLibraryLocal library{KXBAccessProviderSP()};
  // Flips the chosen share only: a goes from online to not writable, or b from not writable to
  // online, so writable must become the opposite of aFirst.
  ASSERT_EQ(library.setFileShareStatus(aFirst ? a : b, aFirst ? FileShareNotWritable : FileShareOnline), 0);
  ASSERT_EQ(settings(), 0) << getErrorMessage();
  EXPECT_EQ(writable, !aFirst);
}

TEST_F(SampleStoreTest, SetKeepsTheKindAndReadsTheSampleBack) {
  const KXBEnvSample vm = vmSample("vm"), ct = containerSample("ct");
  store({vm, ct});

  KXBEnvSample result;
  EXPECT_EQ(samples.set(vm.guid, containerSample("x"), &result, false), -1);
  EXPECT_STREQ(getErrorMessage(), "Invalid virtual_config type");
  EXPECT_EQ(samples.set(ct.guid, vmSample("x"), &result, false), -1);
  EXPECT_STREQ(getErrorMessage(), "Invalid virtual_config type");
  // A marker text: set on an unknown id returns -1 but leaves the error message alone, so a caller
  // can't rely on finding a new text there.
  setErrorMessage("before");
  EXPECT_EQ(samples.set(KXBGUID(7, 7), vmSample("x"), &result, false), -1);
  EXPECT_STREQ(getErrorMessage(), "before");

  ASSERT_EQ(samples.set(vm.guid, vmSample("renamed"), &result, false), 0) << getErrorMessage();
  EXPECT_EQ(result.guid, vm.guid);
  EXPECT_EQ(nameOf(result), "renamed");
  KXBOptionalProperty<KXBGUID> base;
  result.config->getBaseSampleId(base);
  // The sample read back names itself as its base sample.
  EXPECT_EQ(base.get(), vm.guid);
  EXPECT_EQ(storedNames(), (std::vector<std::string>{"ct", "renamed"}));
}

TEST_F(SampleStoreTest, DelAndGetByIds) {
  const KXBEnvSample a = vmSample("a"), b = containerSample("b"), c = vmSample("c");
  store({a, b, c});
  KXBGUID node;
  node.generate();
  addObject(node, 1, "node");

  const KXBEnvSampleList all = stored();
  ASSERT_EQ(all.size(), 3u);
  EXPECT_TRUE(std::is_sorted(all.begin(), all.end(), [](const auto& x, const auto& y) { return x.guid < y.guid; }));
  // An id that belongs to another kind of object is left out of the result without making the call
  // fail.
  EXPECT_EQ(stored({b.guid, node}).size(), 1u);

  EXPECT_EQ(samples.del({node, KXBGUID(9, 9)}), 0);  // no templates: nothing deleted
  EXPECT_EQ(objectType(node), 1);
  EXPECT_EQ(samples.del({a.guid}), 0) << getErrorMessage();
  EXPECT_EQ(storedNames(), (std::vector<std::string>{"b", "c"}));
  // An empty list means every template, so del({}) empties the store, whereas the list above,
  // whose ids name no template, deleted nothing. A caller that filters ids must not pass on an
  // empty result by accident.
  EXPECT_EQ(samples.del({}), 0) << getErrorMessage();
  EXPECT_TRUE(stored().empty());
  EXPECT_EQ(objectType(node), 1);
}

TEST_F(SampleStoreTest, ListingGoesOnPastAnUnreadableTemplate) {
  const KXBEnvSample good = vmSample("good"), broken = vmSample("broken");
  store({good, broken});
  {
    KXBRdbmsTran tran;
    Environment row;
    // Removes only the Environment row. The template's object stays, so it is still found as a
    // template but its configuration can't be read.
    ASDeleter(*tran, row).Where(row.Attr(row.id) == guidToRDBMSGuid(broken.guid)).Execute();
    tran.commit();
  }
  EXPECT_EQ(storedNames(), std::vector<std::string>{"good"});
  KXBEnvSampleList one;
  // Asked for by id, the same template makes the call fail, while the full listing above just
  // leaves it out.
  EXPECT_EQ(samples.get(&one, {broken.guid}), -1);
  EXPECT_STREQ(getErrorMessage(), "Can't read Hemiradix template");
  // Names stay unique and clone works beside it.
  EXPECT_EQ(samples.getUniqueName("good"), "good_2");
  EXPECT_EQ(samples.getUniqueName("broken"), "broken_2") << "an unreadable template still holds its name";
}

TEST_F(SampleStoreTest, CloneStoresACopyUnderANewIdAndName) {
  KXBGUID copy;
  const KXBEnvSample source = containerSample("ct"), unnamed = containerSample("");
  store({source});
  ASSERT_EQ(samples.clone(source.guid, &copy), 0) << getErrorMessage();
  EXPECT_NE(copy, source.guid);
  EXPECT_EQ(nameOf(stored({copy}).at(0)), "ct_2");
  EXPECT_EQ(nameOf(stored({source.guid}).at(0)), "ct");
  EXPECT_EQ(samples.clone(KXBGUID(5, 5), &copy), -1);
  // A container clone needs no storage; a machine clone does.
  const KXBEnvSample vm = vmSample("vm");
  store({vm});
  EXPECT_EQ(samples.clone(vm.guid, &copy), -1);
  EXPECT_STREQ(getErrorMessage(), "Library Template Storage is not configured");
  // The refused machine clone left no "vm_2" behind.
  EXPECT_EQ(storedNames(), (std::vector<std::string>{"ct", "ct_2", "vm"}));
}

TEST_F(SampleStoreTest, ImportKeepsTheSampleAsItComesAndExportReadsItWhole) {
  KXBEnvSample vm = vmSample("Imported"), ct = containerSample(""), machine = vmSample("plain machine");
  // Import doesn't set this flag itself, whereas add stores a machine sample as a template without
  // it.
  std::static_pointer_cast<KXN::KXNEnvConfig>(vm.config)->setTemplate(true);
  // An empty description has to come back as given and empty, not as missing.
  ct.config->setDescription(std::string(""));
  KXBGUID node;
  node.generate();
  addObject(node, 1, "node");
  KXBEnvSample onNode = vmSample("node twin");
  onNode.guid = node;

  ASSERT_EQ(samples.importSample(KXBEID(), vm.guid, &vm), 0) << getErrorMessage();
  ASSERT_EQ(samples.importSample(KXBEID(), ct.guid, &ct), 0) << getErrorMessage();
  EXPECT_EQ(samples.importSample(KXBEID(), node, &onNode), -1);
  // Without its template flag a machine is stored as a machine, not as a template.
  ASSERT_EQ(samples.importSample(KXBEID(), machine.guid, &machine), 0) << getErrorMessage();
  EXPECT_EQ(objectType(machine.guid), 3);
  EXPECT_EQ(objectType(node), 1);

  KXBEnvSample out;
  ASSERT_EQ(samples.exportSample(vm.guid, &out), 0) << getErrorMessage();
  EXPECT_EQ(nameOf(out), "Imported");
  KXBEnvSample unnamed;
  ASSERT_EQ(samples.exportSample(ct.guid, &unnamed), 0) << getErrorMessage();
  KXBOptionalProperty<std::string> description;
  unnamed.config->getDescription(description);
  EXPECT_TRUE(description.isSpecified());
  EXPECT_EQ(description.get(), "");

  EXPECT_EQ(samples.exportSample(KXBGUID(3, 3), &out), -1);
  EXPECT_STREQ(getErrorMessage(), "Can't find base object with specified ID");
  KXBGUID bare;
  bare.generate();
  // An object of the template type with no template data behind it. Export finds the object and
  // fails one step later than for an unknown id, hence the different text.
  addObject(bare, 10, "bare");
  EXPECT_EQ(samples.exportSample(bare, &out), -1);
  EXPECT_STREQ(getErrorMessage(), "Can't find template with specified ID");
}

}  // namespace
}  // namespace KXB::sample_test

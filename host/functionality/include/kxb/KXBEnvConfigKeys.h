// The layout of a configuration message, in one place. Nothing here is code: the
// getters and setters follow these rules, and reports written by hand follow them too.
//
// Root: any name (the feed uses <configuration>). Each attribute is one child named as its
// getter without "get": getVeid -> <Veid>, getVNCPassword -> <VNCPassword>,
// getOsTemplate -> <OsTemplate>. Absent child: a plain getter fails (-1), an optional one
// gives an unspecified value. The one exception is the node's child types, the repeated
// numeric element 2153 (<_2153>taluvenco</_2153>; one empty element: an empty list).
//
// Values: text as is; numbers in decimal; flags "true"/"false" ("1"/"0" read too).
// Lists and sets: repeated <Item> children (<NameServers><Item>10.0.0.53</Item>...);
//   an empty attribute element is a given, empty list.
// Name-to-value maps (Features, DevNodes): <Entry><Name>n</Name><Value>v</Value></Entry>.
// Records: a child per field, named after the field; an absent field reads as its default:
//   address (Addresses, a network adapter's Addresses, a container interface's
//           Addresses): <Address>, <Netmask>
//   OS: <Platform>, <Name>, <Third>, <Fourth>
//   QoS entry (QoSes): <Name>, <Value> (optional), <Plain>
//   template (OsTemplate, Templates): <Name>, <Version>
//   capability (Capabilities): <Name>, <On>
//   container interface (NetVEths): <Name>, <Addresses>, <FirstText>, <SecondText>,
//           <FirstFlag>, <SecondFlag>, <Number>, <IPv4Addresses>, <IPv6Addresses>, <LastFlag>
//   device (Devices holds repeated <Device>): <Kind> (floppy_disk, optical_disk, hard_disk,
//           scsi, pci, serial_port, parallel_port, network, sound, usb), the common fields
//           <FirstFlag>, <SecondFlag>, <DeviceType>, <ThirdFlag>, <ImagePath>,
//           <ImageLocation>, <ExtraText>, <Text>, <PlainFlag>, <FourthFlag>, <Number>,
//           <ShareUser>, <SharePassword>, <ExtraNumber>, then the class's own: <Value1>..
//           (<Value9> for a hard disk); a network adapter: <Name>, <AdapterNumber>,
//           <Text2>, <Addresses>, <Flag1>, <Flag2>, <Text3>, <Text4>.
//
// Attributes by configuration:
//   every environment (KXB::KXBEnvConfig): Type, Name, Description, Hostname, OS,
//     Architecture, Addresses, NameServers, SearchDomains, BaseSampleId (an identifier in
//     its text form), and _2153 (child types)
//   virtual environments (KXB::KXBVEnvConfig): QoSes, Disabled, OfflineServices
//   containers (KXG::KXGEnvConfig): Sample, Veid, OfflineManagement, OnBoot, OriginSample,
//     VERootVar, VEPrivateVar, AllowReboot, SLMMode, NetfilterMode, NetVEths, Features,
//     DevNodes, WinsServers, Capabilities, OsTemplate, Templates
//   virtual machines (KXN::KXNEnvConfig): the settings named by its getters (MemorySize ...
//     Template) and Devices
//
// Secrets (VNCPassword, a device's SharePassword) travel as the nodes give them; code
// that logs configurations must leave them out.
#pragma once

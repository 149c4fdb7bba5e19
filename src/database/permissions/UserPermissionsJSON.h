#pragma once

#include "database/permissions/KDVUserPermissions.h"
#include "database/permissions/QMUserPermissions.h"
#include "platform/transport/TTransportValue.h"

#include <QJsonObject>

#include <memory>

// The permission sets as JSON objects, so that a server method can take and
// give back a set as an in-out object. Every property travels by its name; a
// property missing from the JSON keeps the value of a new set.
namespace UserPermissionsJSON
{
QJsonObject ToJSON(const TKDVUserPermissions &P);
void FromJSON(const QJsonObject &O, TKDVUserPermissions &P);
QJsonObject ToJSON(const TQMUserPermissions &P);
void FromJSON(const QJsonObject &O, TQMUserPermissions &P);
}

// Object values of the server-method transport: null for no object, and a
// null or empty value read back as no object.
namespace TransportValues
{
TTransportValue FromObject(const TKDVUserPermissions *Value);
void ToObject(const TTransportValue &Value, std::unique_ptr<TKDVUserPermissions> &Target);
TTransportValue FromObject(const TQMUserPermissions *Value);
void ToObject(const TTransportValue &Value, std::unique_ptr<TQMUserPermissions> &Target);
}

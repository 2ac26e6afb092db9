
»
person.proto"=
Phone
name (	Rname 
phonenumber (Rphonenumber"l
Person
name (	Rname
age (Rage
address (	Raddress"
contacts (2.PhoneRcontacts